#include "TestHost.h"

// One message thread for the whole program.
static ::testing::Environment* const kMessageThread
    = ::testing::AddGlobalTestEnvironment(new ZEVTest::MessageThread());

// The program's message thread: Helmix's timer ticks on it.
#include "HelmixRig.h"

namespace {
const auto* const messageThread = ::testing::AddGlobalTestEnvironment(new HelmixTest::MessageThread);
} // namespace

// The program's message thread: Helmix's timer ticks on it.
#include "HelmixRig.h"

#include <cstdlib>

namespace {
// The processors' DNS-SD registrations stay quiet about avahi's compatibility layer.
const int quietAvahi = setenv("AVAHI_COMPAT_NOWARN", "1", 1);
const auto* const messageThread = ::testing::AddGlobalTestEnvironment(new HelmixTest::MessageThread);
} // namespace

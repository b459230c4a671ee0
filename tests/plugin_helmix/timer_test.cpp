// Helmix's 60 Hz timer ticks on the message thread; a host may destroy the
// processor on another thread while ticks run (LV2 does).
#include "HelmixRig.h"
#include "support/Sanitized.h"

namespace {

using namespace HelmixTest;

TEST(HelmixTimer, DestroyedOnAHostThreadWhileTicksRun)
{
    const int rounds = ZEVTest::kSanitized ? 4 : 12;
    long ticks = 0;
    for (int round = 0; round < rounds; ++round) {
        std::thread host([&] {
            auto helmix = makeHelmix();
            ASSERT_NE(helmix, nullptr);
            // Ticks run meanwhile on the message thread.
            waitFor([&] { return helmix->getTimerTicks() >= 2; }, 2000);
            ticks += helmix->getTimerTicks();
            helmix.reset();
        });
        host.join();
    }
    EXPECT_GT(ticks, 0);
}

} // namespace

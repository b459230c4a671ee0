// Snapshots of the host's transport: hosts that report a position only
// when the transport changes (JUCE's LV2 play head) move on by the blocks'
// frames while playing.
#include "control/PlayHeadSnapshot.h"

#include <gtest/gtest.h>

namespace {

using ZEV::Audio::PlayHeadSnapshot;
using ZEV::Audio::PlayHeadTracker;
using ZEV::Audio::ReportedPosition;

// The defaults describe a 25 fps host (type 2) whose timeline starts at zero.
ReportedPosition reportedAt(int64_t samples, bool playing, int32_t frameRateType = 2, double editOrigin = 0.0)
{
    ReportedPosition reported;
    reported.timeInSamples = samples;
    reported.playing = playing;
    reported.frameRateType = frameRateType;
    reported.editOriginSeconds = editOrigin;
    return reported;
}

TEST(PlayHeadTracker, NothingReportedYetIsNotValid)
{
    PlayHeadTracker tracker;
    // A null report means that the host said nothing for this block. The second call shows that
    // counting frames without a first report doesn't make a position valid.
    EXPECT_EQ(tracker.next(nullptr, 512).valid, 0);
    EXPECT_EQ(tracker.next(nullptr, 512).valid, 0);
    EXPECT_EQ(PlayHeadSnapshot().frameRateType, 99);
}

TEST(PlayHeadTracker, ReportsAreTakenAsTheyCome)
{
    PlayHeadTracker tracker;
    const auto reported = reportedAt(480000, true, 4, 3600.0);
    const auto snapshot = tracker.next(&reported, 256);
    EXPECT_EQ(snapshot.valid, 1);
    EXPECT_EQ(snapshot.timeInSamples, 480000);
    EXPECT_EQ(snapshot.playing, 1);
    EXPECT_EQ(snapshot.frameRateType, 4);
    EXPECT_DOUBLE_EQ(snapshot.editOriginSeconds, 3600.0);
    // A report wins over the running count, even backwards: the tracker was playing and would have
    // gone on to 480256.
    const auto next = reportedAt(100, false);
    EXPECT_EQ(tracker.next(&next, 256).timeInSamples, 100);
}

TEST(PlayHeadTracker, PlayingWithoutReportsMovesOnByEachBlock)
{
    PlayHeadTracker tracker;
    const auto reported = reportedAt(480000, true);
    // A snapshot gives the start of its block, so a block's length counts only towards the next
    // one: 480000 + 512 = 480512, then + 256 = 480768, then + 512 = 481280. The unequal sizes
    // would expose a tracker that added the current block instead.
    EXPECT_EQ(tracker.next(&reported, 512).timeInSamples, 480000);
    EXPECT_EQ(tracker.next(nullptr, 256).timeInSamples, 480512);
    EXPECT_EQ(tracker.next(nullptr, 512).timeInSamples, 480768);
    const auto snapshot = tracker.next(nullptr, 512);
    EXPECT_EQ(snapshot.timeInSamples, 481280);
    EXPECT_EQ(snapshot.valid, 1);
    // The other fields of the last report carry over while only the position moves.
    EXPECT_EQ(snapshot.frameRateType, 2);
}

TEST(PlayHeadTracker, StoppedWithoutReportsStays)
{
    PlayHeadTracker tracker;
    const auto reported = reportedAt(480000, false);
    tracker.next(&reported, 512);
    // Asked twice, so a count that builds up unseen while stopped would show in the second answer.
    EXPECT_EQ(tracker.next(nullptr, 512).timeInSamples, 480000);
    EXPECT_EQ(tracker.next(nullptr, 512).timeInSamples, 480000);
}

} // namespace

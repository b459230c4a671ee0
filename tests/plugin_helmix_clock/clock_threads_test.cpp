// The clock's threads together, bounded by counts: the audio thread
// publishing snapshots, the message thread ticking, the UI client's I/O
// thread setting the frame offset, and the publisher's receive thread
// serving a subscriber.
#include "ClockRig.h"
#include "shell/SeqLock.h"
#include "support/Sanitized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace ClockTest;

TEST(TransportClockThreads, TickSnapshotWriterAndOffsetHandlerTogether)
{
    const int rounds = ZEVTest::kSanitized ? 2000 : 20000;
    KeyRecorder keys;
    TransportClock clock(*ZEV::PluginShell::get(), keys.sender());
    RawSubscriber subscriber;
    subscriber.subscribeTo(clock);
    ZEV::SeqLocked<PlayHeadSnapshot> published;
    std::atomic<bool> stop { false };

    std::thread audio([&] {
        ZEV::Audio::PlayHeadTracker tracker;
        for (int k = 0; k < rounds; ++k) {
            ZEV::Audio::ReportedPosition reported;
            reported.timeInSamples = 480000;
            reported.playing = true;
            reported.frameRateType = k % 3 == 0 ? 4 : 2;
            auto snapshot = tracker.next(k % 16 == 0 ? &reported : nullptr, 512);
            snapshot.sampleRate = 48000.0;
            published.store(snapshot);
        }
    });
    std::thread page([&] {
        for (int k = 0; k < rounds; ++k)
            clock.setFrameOffset(double(k % 100));
    });
    std::thread drain([&] {
        while (!stop.load())
            (void)subscriber.receive(5);
    });
    int ticks = 0;
    for (int k = 0; k < rounds / 10; ++k, ++ticks)
        clock.tick(published.load(), k % 7 == 0);
    audio.join();
    page.join();
    stop.store(true);
    drain.join();

    EXPECT_GT(ticks, 0);
    clock.tick(published.load(), false);
    const auto playback = ZEV::PluginShell::get()->getPlaybackTime();
    EXPECT_EQ(playback.sampleRate, 48000);
    (void)keys.take();
}

} // namespace

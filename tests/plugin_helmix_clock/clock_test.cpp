// The transport clock's tick: what the subscribers, the shell and the page
// get from one snapshot.
#include "ClockRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using namespace ClockTest;
using ZEV::PluginShell;

class TransportClockTest : public ::testing::Test {
protected:
    // PluginShell::get() hands every test the same shell, so what one test leaves in it is still
    // there for the next. Tests that expect the shell untouched therefore write a marker value
    // into it first.
    PluginShell& shell = *PluginShell::get();
    KeyRecorder keys;
    // Declared after shell and keys because its initializer uses both. Members are destroyed in
    // reverse order, so the clock is gone before the recorder that its sender points to.
    TransportClock clock { shell, keys.sender() };
    RawSubscriber subscriber;
};

TEST_F(TransportClockTest, OffsetOfFiftyFramesAtTwentyFivePerSecond)
{
    subscriber.subscribeTo(clock);
    clock.setFrameOffset(50.0);
    // Type 2 is 25 fps, so 50 frames are 2 s or 96000 samples, and 480000 - 96000 = 384000.
    clock.tick(snapshotAt(480000, 48000.0, 2), false);
    EXPECT_EQ(subscriber.receive(), expectedPacket(384000, 48000));
    // The shell is given the offset in seconds, while setFrameOffset takes frames.
    EXPECT_FLOAT_EQ(shell.getFrameOffset(), 2.0f);
    EXPECT_EQ(shell.getPlaybackTime().samples, 384000);
    EXPECT_EQ(shell.getPlaybackTime().sampleRate, 48000);
    EXPECT_FLOAT_EQ(clock.getFrameOffsetSeconds(), 2.0f);
    EXPECT_TRUE(keys.take().empty()); // 25 fps was the rate already
}

TEST_F(TransportClockTest, NegativeOffsetRunsAhead)
{
    subscriber.subscribeTo(clock);
    clock.setFrameOffset(-50.0);
    // The offset is subtracted, so -2 s adds 96000 samples: 480000 + 96000 = 576000.
    clock.tick(snapshotAt(480000, 48000.0, 2), false);
    EXPECT_EQ(subscriber.receive(), expectedPacket(576000, 48000));
    EXPECT_FLOAT_EQ(shell.getFrameOffset(), -2.0f);
}

TEST_F(TransportClockTest, DawStartTimeSetsTheOffsetAndTheTimelineStartReadsZero)
{
    subscriber.subscribeTo(clock);
    // With the flag set, the edit origin replaces the offset: 3600 s at 25 fps are 90000 frames.
    // The position is also 3600 s, so the difference sent out is zero.
    clock.tick(snapshotAt(3600LL * 48000, 48000.0, 2, 3600.0), true);
    EXPECT_DOUBLE_EQ(clock.getFrameOffset(), 90000.0);
    EXPECT_EQ(subscriber.receive(), expectedPacket(0, 48000));
    const auto sent = keys.take();
    // Only the offset is announced, since the rate is still the 25 fps a new clock starts with.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, TransportClock::kKeyFrameOffset);
    EXPECT_DOUBLE_EQ(sent[0].second, 90000.0);
}

TEST_F(TransportClockTest, RateChangeSendsTheRateThenTheOffset)
{
    clock.setFrameOffset(60.0);
    // The offset is held in frames and keeps its count when the rate changes. The new rate has to
    // apply within the same tick: at the old 25 fps, 60 frames would be 2.4 s and the position
    // 96000 - 115200 = -19200.
    clock.tick(snapshotAt(96000, 48000.0, 4), false);
    const auto sent = keys.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, TransportClock::kKeyFrameRate);
    EXPECT_DOUBLE_EQ(sent[0].second, 30.0);
    EXPECT_EQ(sent[1].first, TransportClock::kKeyFrameOffset);
    EXPECT_DOUBLE_EQ(sent[1].second, 60.0);
    EXPECT_EQ(shell.getPlaybackTime().samples, 0); // 60 frames at 30 fps: 2 s

    // The same snapshot again changes nothing, so no key may go out; keys follow changes, not
    // ticks.
    clock.tick(snapshotAt(96000, 48000.0, 4), false);
    EXPECT_TRUE(keys.take().empty());
}

TEST_F(TransportClockTest, HostRateTypesThroughTheTick)
{
    struct Case {
        int type;
        float expected;
    };
    // 99: the host gives none; 9 and -1 are unknown and keep the previous rate.
    const Case cases[] = { { 0, 23.976f }, { 1, 24.0f }, { 9, 24.0f }, { 2, 25.0f }, { 3, 30000.0f / 1001.0f },
                           { 4, 30.0f }, { 5, 30000.0f / 1001.0f }, { 6, 30.0f }, { 7, 60.0f }, { -1, 60.0f },
                           { 8, 59.94f }, { 99, 25.0f } };
    // One clock runs through all the cases, so their order matters: 9 must follow the 24 fps case
    // and -1 the 60 fps case to show that the rate is kept. Type 99 comes last and goes back to 25
    // instead of keeping 59.94.
    for (const auto& c : cases) {
        clock.tick(snapshotAt(0, 48000.0, c.type), false);
        EXPECT_EQ(clock.getFrameRate(), c.expected) << "type " << c.type;
    }
}

TEST_F(TransportClockTest, NoValidSnapshotNoClock)
{
    subscriber.subscribeTo(clock);
    // A marker no tick here would produce, so a write to the shell would show.
    shell.setPlaybackTime(ZEV::Duration { 123, 44100 });
    PlayHeadSnapshot none = snapshotAt(480000, 48000.0, 4);
    none.valid = 0;
    // The flag is on and the rate type differs from the clock's, so both an offset key and a rate
    // key would be due if valid were ignored.
    clock.tick(none, true);
    EXPECT_TRUE(subscriber.receive(200).empty());
    EXPECT_EQ(shell.getPlaybackTime().samples, 123);
    EXPECT_EQ(clock.getFrameRate(), 25.0f);
    EXPECT_TRUE(keys.take().empty());
}

TEST_F(TransportClockTest, OffsetBeyondAnyTimelineGivesNoClock)
{
    subscriber.subscribeTo(clock);
    shell.setPlaybackTime(ZEV::Duration { 7, 48000 });
    // Besides NaN and infinity, a finite offset can be too large: 1e30 frames at 25 fps and 48000
    // Hz are about 1.9e33 samples, while an int64 ends near 9.2e18.
    for (double offset : { std::nan(""), HUGE_VAL, 1.0e30 }) {
        clock.setFrameOffset(offset);
        clock.tick(snapshotAt(480000, 48000.0, 2), false);
        EXPECT_TRUE(subscriber.receive(100).empty()) << offset;
        EXPECT_EQ(shell.getPlaybackTime().samples, 7) << offset;
    }
}

TEST_F(TransportClockTest, ExpiredSubscriptionGetsNothing)
{
    clock.getSource().subscribe(IpEndpointName(127, 0, 0, 1, subscriber.port), std::chrono::milliseconds(50));
    clock.tick(snapshotAt(48000, 48000.0, 2), false);
    // This packet proves that the subscription worked, so the silence after the 50 ms have run out
    // can only come from its expiry.
    EXPECT_EQ(subscriber.receive(), expectedPacket(48000, 48000));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    clock.tick(snapshotAt(96000, 48000.0, 2), false);
    EXPECT_TRUE(subscriber.receive(200).empty());
}

TEST(TransportClockPort, TakenPortFallsBackToAFreeOne)
{
    TransportClock first(*PluginShell::get(), {});
    // Asks for the port that the first clock still holds; both must be alive at once for the clash
    // to happen.
    TransportClock second(*PluginShell::get(), {}, first.getPort());
    EXPECT_NE(first.getPort(), 0);
    EXPECT_NE(second.getPort(), 0);
    EXPECT_NE(second.getPort(), first.getPort());
}

TEST(TransportClockServiceName, FitsOneDnsLabel)
{
    EXPECT_EQ(TransportClock::serviceName("studio", 6100), "Helmix clock studio 6100");
    const std::string longHost(80, 'h');
    // A DNS label holds at most 63 bytes. The prefix takes 13 and " 65535" takes 6, which leaves
    // 44 of the host name's 80.
    const std::string name = TransportClock::serviceName(longHost, 65535);
    EXPECT_EQ(name.size(), 63u);
    EXPECT_EQ(name.substr(0, 13), "Helmix clock ");
    EXPECT_EQ(name.substr(name.size() - 6), " 65535");
    // A host name cut short is never cut inside a UTF-8 sequence.
    std::string accented;
    // Each letter is two bytes, 60 in all. With " 6100" the host part has 63 - 13 - 5 = 45 bytes,
    // an odd number, so a plain cut would split the 23rd letter.
    for (int i = 0; i < 30; ++i)
        accented += "\xc3\xa9";
    const std::string cut = TransportClock::serviceName(accented, 6100);
    EXPECT_LE(cut.size(), 63u);
    const std::string hostPart = cut.substr(13, cut.size() - 13 - 5);
    EXPECT_EQ(hostPart.size() % 2, 0u);
    EXPECT_EQ(hostPart, accented.substr(0, hostPart.size()));
}

} // namespace

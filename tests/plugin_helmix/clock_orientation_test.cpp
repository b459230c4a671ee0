// Helmix's 60 Hz tick in the processor: the transport clock from the
// snapshot each block takes of the host's play head, and the listener
// orientation the blocks then apply.
#include "HelmixRig.h"

#include <cmath>

namespace {

using namespace HelmixTest;
using ZEV::PluginShell;
using SourceType = PluginShell::OrientationSourceType;
using PositionInfo = juce::AudioPlayHead::PositionInfo;

// A host's play head, set by the test between blocks.
class TestPlayHead : public juce::AudioPlayHead {
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    // Empty until a test sets it, which reads as a host that reports no position.
    juce::Optional<PositionInfo> position;
};

// The defaults describe the plainest host: 25 fps and a timeline that starts at zero. Passing {}
// as the rate leaves it unset, so the info then reads as from a host that gives none.
PositionInfo positionAt(juce::int64 samples, bool playing,
                        juce::Optional<juce::AudioPlayHead::FrameRateType> rate = juce::AudioPlayHead::fps25,
                        double editOrigin = 0.0)
{
    PositionInfo info;
    info.setTimeInSamples(samples);
    info.setIsPlaying(playing);
    if (rate.hasValue())
        info.setFrameRate(juce::AudioPlayHead::FrameRate(*rate));
    info.setEditOriginTime(editOrigin);
    return info;
}

// Each test sets the head, runs a block so the processor takes its snapshot, then waits, because
// the result reaches the shell on a later timer tick and not inside the block.
class HelmixTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        helmix = makeHelmix();
        ASSERT_NE(helmix, nullptr);
        helmix->setPlayHead(&head);
        shellClient.setOrientationSourceType(SourceType::Video);
        // A time of -1 samples is one that no test's head produces, so an update is easy to tell
        // from none. The shell outlives each processor, and without this a time left by an earlier
        // test could satisfy a wait.
        shell.setPlaybackTime(ZEV::Duration { -1, 0 });
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so there may be no
        // processor here.
        if (helmix == nullptr)
            return;
        helmix->setPlayHead(nullptr);
        // The UI server keeps the values a processor sends for the next one: leave the defaults.
        for (auto parameter : { ControlPlugin::ListenerYaw, ControlPlugin::ListenerPitch, ControlPlugin::ListenerRoll })
            helmix->getAudioParameter(parameter)->setDenormalisedValue(0.0f, false);
        // With this off the parameters drive the listener, so the zeros just set are what the next
        // ticks pass on. The wait must come before the reset, as the timer ends with the
        // processor.
        helmix->getGetFromVideo().setToggleState(false);
        waitForTicks();
        helmix.reset();
    }

    // The input is silence, since the clock tests need only the snapshot and the block's length.
    // That length counts when the host stops reporting.
    void block(int frames = 512)
    {
        buffer.setSize(16, frames, false, true, true);
        buffer.clear();
        helmix->processBlock(buffer, midi);
    }
    // Polls, because a tick and not the block writes the shell's time. The match is exact to the
    // sample.
    bool playbackReaches(juce::int64 samples)
    {
        return waitFor([&] { return shell.getPlaybackTime().samples == samples; });
    }
    // As a host prepares: the rate the processor reports, then preparation.
    void prepare()
    {
        // JUCE's prepareToPlay does not set the rate that getSampleRate returns; a wrapper sets it
        // first, and so does this.
        helmix->setRateAndBufferSizeDetails(48000.0, 512);
        helmix->prepareToPlay(48000.0, 512);
    }
    // The page sets the frame offset (key 21) as a user would.
    void frameOffsetFromPage(double frames)
    {
        // A successful send does not mean that the processor has the value yet, so the last step
        // waits for it. A failed assertion leaves only this helper, and the calling test goes on.
        Peer page(helmix->getBridge().instance.load());
        ASSERT_TRUE(page.isReady());
        ASSERT_EQ(page.send(ControlPlugin::kKeyFrameOffset, frames), ZEV::UI::Status::Success);
        ASSERT_TRUE(waitFor([&] { return helmix->getFrameOffset() == frames; }));
    }
    // Waits for ticks that start after this call.
    void waitForTicks(long count = 2)
    {
        // With a count of two, one tick may already be under way at the call, yet at least one
        // whole tick has run after it. A timeout is not reported here; the caller's own checks
        // have to show it.
        const long from = helmix->getTimerTicks();
        waitFor([&] { return helmix->getTimerTicks() >= from + count; });
    }

    PluginShell& shell = *PluginShell::get();
    ZEV::PluginShellClient shellClient { PluginShell::get() };
    TestPlayHead head;
    std::unique_ptr<ControlPlugin> helmix;
    juce::AudioBuffer<float> buffer { 16, 512 };
    juce::MidiBuffer midi;
};

TEST_F(HelmixTick, ClockShiftsTheHostPositionByTheFrameOffset)
{
    prepare();
    helmix->getSendTimecode().setToggleState(true);
    frameOffsetFromPage(50.0);
    // At 48 kHz the head stands at 10 s. 50 frames at 25 fps are 2 s or 96000 samples, and 480000
    // - 96000 = 384000.
    head.position = positionAt(480000, false);
    block();
    ASSERT_TRUE(playbackReaches(384000));
    EXPECT_EQ(shell.getPlaybackTime().sampleRate, 48000);
    EXPECT_FLOAT_EQ(shell.getFrameOffset(), 2.0f);
    EXPECT_FLOAT_EQ(helmix->getFrameOffsetSeconds(), 2.0f);
}

TEST_F(HelmixTick, BetweenHostReportsAPlayingTransportMovesOnByTheBlocks)
{
    prepare();
    helmix->getSendTimecode().setToggleState(true);
    // The only report in this test: it gives both the starting point and the playing state that
    // later blocks go on from.
    head.position = positionAt(480000, true);
    block();
    head.position = {}; // JUCE's LV2 play head between the host's time:Position events
    block();
    block(256);
    block();
    // A position is that of a block's start, so the sum holds the three blocks before the last one
    // and not the last one's own 512 frames: 481280.
    ASSERT_TRUE(playbackReaches(480000 + 512 + 512 + 256));
}

TEST_F(HelmixTick, ClockRunsBeforePreparationAndWithoutDecoding)
{
    // A host tells the rate before it prepares; the audio side is not ready yet.
    helmix->setRateAndBufferSizeDetails(48000.0, 512);
    // Nothing has called prepareToPlay at this point, so the clock can rest only on the rate set
    // above and on the block's snapshot.
    helmix->getSendTimecode().setToggleState(true);
    head.position = positionAt(96000, false);
    block();
    ASSERT_TRUE(playbackReaches(96000)) << "before any preparation";
    EXPECT_EQ(shell.getPlaybackTime().sampleRate, 48000);

    prepare();
    helmix->getDecodeBinaural().setToggleState(false);
    // A new position, so that the wait below cannot be met by the time left from the first half.
    head.position = positionAt(144000, false);
    block();
    ASSERT_TRUE(playbackReaches(144000)) << "Decode Binaural off";
    EXPECT_EQ(shell.getPlaybackTime().sampleRate, 48000);
}

TEST_F(HelmixTick, SendTimecodeOffLeavesTheShellsTime)
{
    prepare();
    helmix->getSendTimecode().setToggleState(false);
    head.position = positionAt(480000, false);
    block();
    // There is no change to wait for, so whole ticks have to pass before the -1 from SetUp proves
    // anything.
    waitForTicks();
    EXPECT_EQ(shell.getPlaybackTime().samples, -1);
}

TEST_F(HelmixTick, DawStartTimeOffsetsTheClockToTheTimelineStart)
{
    prepare();
    // Outside Pro Tools the page cannot switch this setting on, so the test edits a saved state
    // and restores it.
    juce::MemoryBlock saved;
    helmix->getStateInformation(saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("useDawStartTime", 1);
    xml->setAttribute("SendTimecode", 1);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*xml, changed);
    helmix->setStateInformation(changed.getData(), static_cast<int>(changed.getSize()));
    ASSERT_TRUE(helmix->getUseDawStartTime());

    // An hour is 172800000 samples, and the timeline also starts at one hour. The origin becomes
    // an offset of 3600 * 25 = 90000 frames of 1920 samples each, which brings the clock to
    // exactly 0.
    head.position = positionAt(3600 * 48000, false, juce::AudioPlayHead::fps25, 3600.0);
    block();
    ASSERT_TRUE(playbackReaches(0));
    EXPECT_DOUBLE_EQ(helmix->getFrameOffset(), 90000.0);
}

TEST_F(HelmixTick, HostFrameRateOrNoneSetsTheVideoRate)
{
    prepare();
    helmix->getSendTimecode().setToggleState(true);
    frameOffsetFromPage(30.0);
    head.position = positionAt(96000, false, juce::AudioPlayHead::fps30);
    block();
    // 30 frames at 30 fps are 1 s, so 96000 - 48000 = 48000.
    ASSERT_TRUE(playbackReaches(48000)) << "30 frames at 30 fps";
    EXPECT_EQ(helmix->getClock().getFrameRate(), 30.0f);

    head.position = positionAt(96000, false, {}); // the host gives no rate
    block();
    // The rate falls back to 25 fps and does not stay at the 30 reported before: 30 frames are now
    // 1.2 s or 57600 samples, which leaves 38400.
    ASSERT_TRUE(playbackReaches(96000 - 57600)) << "30 frames at 25 fps";
    EXPECT_EQ(helmix->getClock().getFrameRate(), 25.0f);
}

TEST_F(HelmixTick, ListenerParametersDriveTheShellWithGetFromVideoOff)
{
    helmix->getGetFromVideo().setToggleState(false);
    helmix->getAudioParameter(ControlPlugin::ListenerYaw)->setDenormalisedValue(90.0f, false);
    // The source changes on a tick. The further ticks below make sure that the quaternion read
    // next was written with the new yaw.
    ASSERT_TRUE(waitFor([&] { return shellClient.getOrientationSourceType() == SourceType::Parameters; }));
    waitForTicks();
    const ZEV::ZvQuat shellQuat = shellClient.getListenerQuat();
    // A turn of 90 degrees about y has the half angle 45, so y and w are both sin 45 = cos 45 =
    // 0.7071.
    EXPECT_NEAR(shellQuat.y, 0.70710678f, 1e-4f);
    EXPECT_NEAR(shellQuat.w, 0.70710678f, 1e-4f);
    EXPECT_NEAR(helmix->getListenerQuat().y, shellQuat.y, 1e-6f);

    // GET FROM VIDEO on: the video takes over and the parameters follow it.
    shellClient.setListenerQuat(ZEV::ZvQuat { 0.0f, 0.0f, 0.0f, 1.0f });
    // The shell now holds the identity rotation while the yaw parameter is at 90, so a yaw near 0
    // shows that the parameters follow the shell.
    helmix->getGetFromVideo().setToggleState(true);
    ASSERT_TRUE(waitFor([&] { return shellClient.getOrientationSourceType() == SourceType::Video; }));
    ASSERT_TRUE(waitFor([&] {
        return std::abs(helmix->getAudioParameter(ControlPlugin::ListenerYaw)->getDenormalisedValue()) < 1e-3;
    }));
}

// A plane wave from the left heard after the listener turned by 180 degrees
// about one axis: yaw and roll put it in the right ear, pitch does not.
TEST_F(HelmixTick, ListenerTurnReachesTheBinauralBlocks)
{
    struct Case {
        ControlPlugin::Parameter parameter;
        bool rightLouder;
        const char* what;
    };
    // Pitch turns the head about the axis through the ears, so a source on the left stays on the
    // left even at 180 degrees.
    const Case cases[] = { { ControlPlugin::ListenerYaw, true, "yaw 180" },
                           { ControlPlugin::ListenerRoll, true, "roll 180" },
                           { ControlPlugin::ListenerPitch, false, "pitch 180" } };
    prepare();
    helmix->getGetFromVideo().setToggleState(false);
    for (const auto& c : cases) {
        // The other two axes go back to zero, so that each case is a turn about one axis and not a
        // sum with the case before.
        for (auto parameter : { ControlPlugin::ListenerYaw, ControlPlugin::ListenerPitch, ControlPlugin::ListenerRoll })
            helmix->getAudioParameter(parameter)->setDenormalisedValue(parameter == c.parameter ? 180.0f : 0.0f, false);
        waitForTicks();
        juce::AudioBuffer<float> field(16, 512);
        // The same seed in each case gives the same noise, so only the orientation differs.
        juce::Random random(5);
        double left = 0.0, right = 0.0;
        for (int k = 0; k < 16; ++k) {
            noiseFromTheLeft(field, random);
            helmix->processBlock(field, midi);
            // The first four blocks are left out: the filters still fill and the output may hold
            // some of the previous orientation.
            if (k >= 4) {
                left += field.getRMSLevel(0, 0, 512);
                right += field.getRMSLevel(1, 0, 512);
            }
        }
        ASSERT_GT(left, 0.0) << c.what;
        // A ratio of two is about 6 dB. The check above keeps the division from a silent left ear.
        const double rightOverLeftDb = 20.0 * std::log10(right / left);
        if (c.rightLouder)
            EXPECT_GT(rightOverLeftDb, 6.0) << c.what;
        else
            EXPECT_LT(rightOverLeftDb, -6.0) << c.what;
    }
}

} // namespace

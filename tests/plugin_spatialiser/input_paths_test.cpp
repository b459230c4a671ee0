// Each input type renders an impulse into the ambiX channels the engine's
// own encoder gives for that source (a spatialiser or transformation made
// through the factories with the same settings), and leaves blocks it
// cannot render untouched.
#include "TestHost.h"
#include "support/AllocationCounter.h"

#include "engine/spatial/ZEV_Core.h"

#include <string>
#include <vector>

using ZEV::Audio::Source;
using ZEV::Audio::ZEVSpatialiser;

namespace {

// The reference objects are created at this rate, so the comparisons hold as long as the processor
// under test is prepared at the same one.
constexpr float kInputRate = 48000.0f;
constexpr int kShellBlock = 4096; // the shell raises every block size to this
// Length of a compared block. It has to stay within kShellBlock, or the processor would leave the
// block alone, and above 15, because the B-format test puts the impulse of channel ch at sample ch
// and goes up to 16 inputs.
constexpr int kFrames = 256;

// What a source with default parameters at this position renders from an
// impulse, interleaved over the output channels.
std::vector<float> referenceSource(float azimuth, int outs)
{
    // Starts as a failure value, so the check for Success below cannot pass on a variable that no
    // factory has written.
    ZEV::CoreError error = ZEV::CoreError::UnknownError;
    auto shared = ZEV::CreateSharedDataUPtr(error, kInputRate, ZEV::SharedData::HrtfType::None);
    // Order n needs (n + 1) squared channels: 16 for third order, 9 for second. A count other than
    // 16 is taken as second order, so callers may pass 9 or 16.
    auto format = outs == 16 ? ZEV::AmbisonicsFormat::AmbiX3rd : ZEV::AmbisonicsFormat::AmbiX2nd;
    auto spatialiser = ZEV::CreateSpatialiserUPtr(error, kInputRate, kShellBlock, shared.get(), ZEV::PannerType::Ambisonic,
                                                  ZEV::PannerType::Ambisonic, format, ZEV::AmbisonicsFormat::AmbiX1st);
    EXPECT_EQ(error, ZEV::CoreError::Success);
    for (int pass = 0; pass < 2; ++pass) { // once when built, once before the block
        spatialiser->setSourceAttenuationMode(ZEV::AttenMode::InverseDistance);
        // These figures repeat the defaults 1, 1000 and 1 of Minimum Distance, Maximum Distance
        // and Distance Factor in parameter_table_test.cpp. If a default changes there, the
        // reference has to follow, or it no longer describes an untouched source.
        spatialiser->setRolloffParams(1.0f, 1000.0f, 1.0f, false);
        // The azimuth is the one position value the tests vary. Elevation 0 and distance 1 are the
        // parameter defaults, and distance 1 equals the minimum distance set above.
        spatialiser->updatePosition(azimuth, 0.0f, 1.0f);
        spatialiser->setReflectionOrder(1);
        spatialiser->setReflectionLeveldB(0.0f);
        spatialiser->toggleReflections(false);
        spatialiser->toggleDoppler(false);
        spatialiser->setDopplerIntensity(0.1f);
        spatialiser->setSpread(0.0f);
        spatialiser->toggleDirectionalFilter(false);
        // Yaw 0, pitch 0, effect level 0.2 and coverage angle 150.01 are the directional defaults
        // of the parameter table.
        spatialiser->setDirectionalFilterParams(0.0f, 0.0f, 0.2f, 150.01f);
    }
    std::vector<float> impulse(kFrames, 0.0f);
    impulse[0] = 1.0f;
    // The mix starts at zero so that what is summed into it is this source's output alone. It is
    // interleaved, so it needs frames times channels: 256 * 9 = 2304 samples for second order.
    std::vector<float> mix(static_cast<size_t>(kFrames * outs), 0.0f);
    EXPECT_EQ(spatialiser->processAndSum(impulse.data(), mix.data(), kFrames), 0);
    return mix;
}

// Compares a planar buffer with an interleaved reference. Frame s of channel c sits at s * outs +
// c, so sample 2 of channel 3 with 9 channels is element 21. A gain of 0 turns the reference into
// silence. A failed ASSERT leaves this helper at the first mismatch, but the calling test carries
// on.
void expectOutput(const juce::AudioBuffer<float>& buffer, const std::vector<float>& interleaved, int outs, float gain)
{
    for (int c = 0; c < outs; ++c)
        for (int s = 0; s < kFrames; ++s)
            ASSERT_NEAR(buffer.getSample(c, s), gain * interleaved[static_cast<size_t>(s * outs + c)], 1e-5f)
                << "channel " << c << " sample " << s;
}

juce::AudioBuffer<float> impulseOn(int channels, int channel)
{
    // JUCE does not initialise the samples of a new buffer, hence the clear before the impulse is
    // set.
    juce::AudioBuffer<float> buffer(channels, kFrames);
    buffer.clear();
    buffer.setSample(channel, 0, 1.0f);
    return buffer;
}

// Takes degrees, not the normalised 0 to 1 value a host would send.
void setAzimuth(ZEVSpatialiser& processor, int source, float azimuth)
{
    processor.getAudioSource(source).getParameter(Source::Azimuth)->setDenormalisedValue(azimuth, false);
}

// One routing check: an impulse goes into one input channel, and the output must equal what the
// named source alone would render, times the gain.
struct ChannelCase {
    const char* name;
    int type;
    // The number of input channels the processor is made with, which need not suit the type. The
    // cases with too few channels depend on that.
    int ins;
    int impulseChannel;
    int source; // -1: nothing rendered, the block passes untouched
    // Expected factor on the reference. With a valid source, 0 demands silence on each output,
    // which is stricter than source -1, where the impulse must still be in the buffer.
    float gain;
};

} // namespace

class ChannelPaths : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelPaths, RenderTheImpulseThroughTheRightSource)
{
    auto const& c = GetParam();
    for (int outs : { 9, 16 }) {
        SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(outs) + " channels");
        auto processor = ZEVTest::makeSpatialiser(c.ins, outs);
        processor->setInputType(c.type);
        // Seven sources stand 30 degrees apart, from -90 for source 0 to -90 + 30 * 6 = 90 for
        // source 6. An impulse sent through the wrong source therefore meets a reference for
        // another direction.
        for (int k = 0; k < 7; ++k)
            setAzimuth(*processor, k, -90.0f + 30.0f * static_cast<float>(k));
        // processBlock reads its inputs from and writes its outputs to the same buffer, so the
        // buffer needs the larger of the two counts: one input and 9 outputs take 9 channels.
        auto buffer = impulseOn(std::max(c.ins, outs), c.impulseChannel);
        // Copying a juce::AudioBuffer that owns its samples copies the samples too, so this
        // snapshot does not change when the block is processed.
        const auto before = buffer;
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
        // An untouched block has been through no arithmetic, so it is compared exactly and over
        // the whole buffer, not within the tolerance used for rendered output.
        if (c.source < 0) {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int s = 0; s < kFrames; ++s)
                    ASSERT_EQ(buffer.getSample(ch, s), before.getSample(ch, s));
            continue;
        }
        // The azimuth formula must match the one in the loop above. For the 4.0 case, source 3
        // stands at -90 + 90 = 0 degrees.
        expectOutput(buffer, referenceSource(-90.0f + 30.0f * static_cast<float>(c.source), outs), outs, c.gain);
    }
}

// In the multichannel cases the impulse goes into the last channel and must come out of the source
// with the same index, such as channel 4 through source 4 for 5.0. The left, right and mixdown
// cases expect source 0 whichever channel carries the impulse. The mono case pairs one input with
// a 7.0 type to show that the channel count decides there. The last two cases have fewer channels
// than their type needs.
INSTANTIATE_TEST_SUITE_P(InputTypes, ChannelPaths,
                         ::testing::Values(ChannelCase { "mono, any type", ZEV::SevenPointZero, 1, 0, 0, 1.0f },
                                           ChannelCase { "left", ZEV::Left, 2, 0, 0, 1.0f },
                                           ChannelCase { "left ignores right", ZEV::Left, 2, 1, 0, 0.0f },
                                           ChannelCase { "right", ZEV::Right, 2, 1, 0, 1.0f },
                                           ChannelCase { "mixdown", ZEV::Mixdown, 2, 1, 0, 0.707946f },
                                           ChannelCase { "stereo", ZEV::Stereo, 2, 1, 1, 1.0f },
                                           ChannelCase { "4.0", ZEV::Quad, 4, 3, 3, 1.0f },
                                           ChannelCase { "5.0", ZEV::FivePointZero, 5, 4, 4, 1.0f },
                                           ChannelCase { "6.0", ZEV::SixPointZero, 6, 5, 5, 1.0f },
                                           ChannelCase { "7.0", ZEV::SevenPointZero, 7, 6, 6, 1.0f },
                                           ChannelCase { "5.0 on four channels", ZEV::FivePointZero, 4, 3, -1, 0.0f },
                                           ChannelCase { "B-format type on three channels", ZEV::BFormatAmbiX1st, 3,
                                                         0, -1, 0.0f }),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique. "4.0" becomes "4_0". Two case
                             // names that differ only in punctuation would collide.
                             std::string name;
                             // The cast to unsigned char is needed because isalnum is undefined
                             // for negative values other than EOF.
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

namespace {

// One B-format check. The type and channel counts configure the processor, while the two formats
// configure the engine transformation it is compared with.
struct BFormatCase {
    const char* name;
    int type;
    int ins;
    int outs;
    // This follows the channels that can be used, not just the type: third order with 9 inputs or
    // 9 outputs is compared with a second-order input format.
    ZEV::AmbisonicsFormat in;
    ZEV::AmbisonicsFormat out;
    // The number of leading channels that must match the transformation. In the cases below it is
    // the smaller of ins and outs, and the channels after it must be zero.
    int kept;
};

} // namespace

class BFormatPaths : public ::testing::TestWithParam<BFormatCase> {};

TEST_P(BFormatPaths, MatchTheEngineTransformationAndZeroTheRest)
{
    auto const& c = GetParam();
    auto processor = ZEVTest::makeSpatialiser(c.ins, c.outs);
    processor->setInputType(c.type);

    const int channels = std::max(c.ins, c.outs);
    juce::AudioBuffer<float> buffer(channels, kFrames);
    buffer.clear();
    // Both the position and the level depend on the channel: channel 3 has 1.3 at sample 3.
    // Swapped or mixed-up channels then differ in time as well as in size.
    for (int ch = 0; ch < c.ins; ++ch)
        buffer.setSample(ch, ch, 1.0f + 0.1f * static_cast<float>(ch)); // a different impulse per input

    ZEV::CoreError error = ZEV::CoreError::UnknownError;
    auto transform = ZEV::CreateAmbiTransformationUPtr(error, c.in, c.out, kInputRate, kShellBlock);
    // This must be an ASSERT, because the next lines dereference the transformation.
    ASSERT_EQ(error, ZEV::CoreError::Success);
    // A default-made rotation stands for the processor's untouched pitch, roll and yaw, whose
    // defaults are 0.
    transform->setRotation(ZEV::ZvQuat {}, false);
    // The level is read from the processor, so the reference follows if the parameter's default
    // changes.
    transform->setEnvelopmentLevel(processor->ambiEnvelopment->getValue(), true);
    // The reference works on its own copy, made before processBlock overwrites the buffer, so both
    // sides start from the same impulses.
    juce::AudioBuffer<float> input(buffer);
    ZEV::AudioBufferList in(input.getArrayOfWritePointers(), kFrames, channels);
    ZEV::AudioBufferList expected(kShellBlock, c.outs);
    transform->process(expected, in, kFrames);

    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    // The loop covers the unused channels too. With 16 inputs and 9 outputs, channels 9 to 15 must
    // be zero, and the test against kept also prevents a read past the 9 channels of expected.
    for (int ch = 0; ch < channels; ++ch)
        for (int s = 0; s < kFrames; ++s)
            ASSERT_NEAR(buffer.getSample(ch, s), ch < c.kept ? expected.channels[ch][s] : 0.0f, 1e-5f)
                << "channel " << ch << " sample " << s;
}

INSTANTIATE_TEST_SUITE_P(
    InputTypes, BFormatPaths,
    ::testing::Values(
        BFormatCase { "FuMa_first_order", ZEV::BFormatFuMa1st, 4, 9, ZEV::AmbisonicsFormat::FuMa1st,
                      ZEV::AmbisonicsFormat::AmbiX2nd, 4 },
        BFormatCase { "ambiX_first_order_to_16", ZEV::BFormatAmbiX1st, 4, 16, ZEV::AmbisonicsFormat::AmbiX1st,
                      ZEV::AmbisonicsFormat::AmbiX3rd, 4 },
        BFormatCase { "ambiX_second_order", ZEV::BFormatAmbiX2nd, 9, 9, ZEV::AmbisonicsFormat::AmbiX2nd,
                      ZEV::AmbisonicsFormat::AmbiX2nd, 9 },
        BFormatCase { "third_order_16_in_16_out", ZEV::BFormatAmbiX3rd, 16, 16, ZEV::AmbisonicsFormat::AmbiX3rd,
                      ZEV::AmbisonicsFormat::AmbiX3rd, 16 },
        BFormatCase { "third_order_9_in_16_out", ZEV::BFormatAmbiX3rd, 9, 16, ZEV::AmbisonicsFormat::AmbiX2nd,
                      ZEV::AmbisonicsFormat::AmbiX3rd, 9 },
        BFormatCase { "third_order_16_in_9_out", ZEV::BFormatAmbiX3rd, 16, 9, ZEV::AmbisonicsFormat::AmbiX2nd,
                      ZEV::AmbisonicsFormat::AmbiX2nd, 9 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessBlock, AllocatesNothingOnAnyPath)
{
    struct Case {
        int type, ins, outs;
    };
    for (auto const& c : { Case { ZEV::Left, 2, 16 }, Case { ZEV::Mixdown, 2, 9 }, Case { ZEV::SevenPointZero, 7, 16 },
                           Case { ZEV::Left, 1, 9 }, Case { ZEV::BFormatFuMa1st, 4, 9 },
                           Case { ZEV::BFormatAmbiX3rd, 16, 16 } }) {
        SCOPED_TRACE("input type " + std::to_string(c.type) + ", " + std::to_string(c.ins) + " inputs");
        auto processor = ZEVTest::makeSpatialiser(c.ins, c.outs);
        processor->setInputType(c.type);
        juce::AudioBuffer<float> buffer(std::max(c.ins, c.outs), 512);
        juce::MidiBuffer midi;
        buffer.clear();
        // The first block runs outside the counted scope, so work done once at the start is not
        // held against the later blocks.
        processor->processBlock(buffer, midi);
        // Automation between blocks, as a host does.
        processor->getAudioSource(0).getParameter(Source::Azimuth)->setValue(0.3f);
        // Together with the azimuth above, this leaves a change pending for both source rendering
        // and ambisonic rotation, whichever one the case uses.
        processor->ambiYaw->setValue(0.7f);
        // Counting starts here, after the processor, the buffer and the trace text have been made,
        // since those may allocate. The first counted block meets the changed values and the
        // second runs with no new change.
        ZEVTest::AllocationScope scope;
        processor->processBlock(buffer, midi);
        processor->processBlock(buffer, midi);
        EXPECT_EQ(scope.count(), 0);
    }
}

TEST(ProcessBlock, BlocksLongerThanTheShellSizePassUntouched)
{
    auto processor = ZEVTest::makeSpatialiser(1, 9, 48000.0, 512);
    juce::MidiBuffer midi;
    // At 4097 samples this is one more than the limit. The 512 passed above does not count,
    // because the shell raises it to 4096.
    juce::AudioBuffer<float> tooLong(9, kShellBlock + 1);
    tooLong.clear();
    tooLong.setSample(0, 0, 1.0f);
    processor->processBlock(tooLong, midi);
    EXPECT_EQ(tooLong.getSample(0, 0), 1.0f);
    // Channel 1 is an output without an input, so any rendered signal there would show up as a
    // non-zero peak.
    EXPECT_EQ(tooLong.getMagnitude(1, 0, kShellBlock + 1), 0.0f);

    // The same processor then gets exactly 4096 samples. This shows that the limit itself is still
    // rendered and that a refused block does not stop later ones.
    juce::AudioBuffer<float> longest(9, kShellBlock);
    longest.clear();
    for (int s = 0; s < kShellBlock; ++s) // a steady signal: gains glide in over the first block
        longest.setSample(0, s, 0.5f);
    processor->processBlock(longest, midi);
    float directional = 0.0f; // rendered: the source reaches more than W
    for (int ch = 1; ch < 9; ++ch)
        directional += longest.getMagnitude(ch, 0, kShellBlock);
    EXPECT_GT(directional, 0.0f);
}

TEST(ProcessBlock, AfterAFailedInitialiseBlocksPassThrough)
{
    auto processor = ZEVTest::makeSpatialiser(1, 9);
    processor->prepareToPlay(0.0, 512); // the shell refuses rate 0 and calls nobody
    juce::AudioBuffer<float> buffer(9, 256);
    buffer.clear();
    buffer.setSample(0, 10, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    // The sample has to come back exactly and channel 1 has to stay silent, so neither rendering
    // nor clearing may happen after the refused prepare.
    EXPECT_EQ(buffer.getSample(0, 10), 0.5f);
    EXPECT_EQ(buffer.getMagnitude(1, 0, 256), 0.0f);
}

TEST(ProcessBlock, AmbisonicRotationQuaternion)
{
    // Yaw 90 alone turns the field as the engine's (0, sin 45, 0, cos 45) does.
    auto processor = ZEVTest::makeSpatialiser(4, 9);
    processor->setInputType(ZEV::BFormatAmbiX1st);
    processor->ambiYaw->setDenormalisedValue(90.0f, false);
    juce::AudioBuffer<float> buffer(9, kFrames);
    buffer.clear();
    for (int ch = 0; ch < 4; ++ch)
        buffer.setSample(ch, 0, 1.0f);

    ZEV::CoreError error = ZEV::CoreError::UnknownError;
    auto transform = ZEV::CreateAmbiTransformationUPtr(error, ZEV::AmbisonicsFormat::AmbiX1st,
                                                       ZEV::AmbisonicsFormat::AmbiX2nd, kInputRate, kShellBlock);
    // A quaternion holds half the turning angle, so 90 degrees needs the sine and cosine of 45,
    // both sqrt(0.5) or about 0.7071.
    float const h = std::sqrt(0.5f);
    transform->setRotation(ZEV::ZvQuat { 0.0f, h, 0.0f, h }, false);
    transform->setEnvelopmentLevel(processor->ambiEnvelopment->getValue(), true);
    juce::AudioBuffer<float> input(buffer);
    ZEV::AudioBufferList in(input.getArrayOfWritePointers(), kFrames, 9);
    ZEV::AudioBufferList expected(kShellBlock, 9);
    transform->process(expected, in, kFrames);

    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    // The input is first order with its impulses at sample 0, so the comparison is limited to that
    // sample of the first four channels.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(buffer.getSample(ch, 0), expected.channels[ch][0], 1e-5f) << "channel " << ch;
}

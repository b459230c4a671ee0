/*
 * Exercises the speaker array with stereo panning, from construction limits to exact output
 * samples. Most signal checks go through render, which copies vectors into channel buffers and
 * runs one block; tests that need prefilled or oddly sized buffers call processSpeakers
 * themselves. An array keeps gain ramps and filter history between blocks, so tests that compare
 * exact samples first render a silent block on the same array.
 */
#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_SpeakerArrayImpl.h"
#include "engine/spatial/Zv_StereoPanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace ZEV;

constexpr float kRate = 48000.0f;
constexpr int kBlock = 64;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Stereo panning needs no shared data, hence the null pointer. It also keeps the expected output
// simple: one gain per side, followed by the correction filter.
std::unique_ptr<SpeakerArrayImpl> stereoArray(SpeakerConfiguration configuration, int block = kBlock,
    float worldScale = 1.0f)
{
    return std::unique_ptr<SpeakerArrayImpl>(new SpeakerArrayImpl(
        kRate, block, worldScale, nullptr, configuration, PannerType::Stereo, false, false));
}

// Renders one block of the given input channels (missing ones silent).
std::vector<std::vector<float>> render(SpeakerArrayImpl& array, std::vector<std::vector<float>> const& input,
    int numFrames, int outChannels = 2)
{
    // Buffers take the array's own block length, not numFrames. A shorter render therefore still
    // returns full-length vectors, of which only the first numFrames entries hold rendered audio.
    // No input vector may be longer than this block.
    int const block = array.stereoBuffer.numFrames;
    AudioBufferList in(block, array.getNumOfSpeakers()), out(block, outChannels);
    for (size_t c = 0; c < input.size(); ++c)
        std::copy(input[c].begin(), input[c].end(), in.channels[c]);
    array.processSpeakers(in, out, numFrames);
    std::vector<std::vector<float>> result;
    for (int c = 0; c < outChannels; ++c)
        result.emplace_back(out.channels[c], out.channels[c] + block);
    return result;
}

TEST(SpeakerArray, SpeakerCountPerConfiguration)
{
    // Indexed by the numeric value of SpeakerConfiguration, so the order must follow the enum;
    // entry 5, for example, is the six-speaker layout.
    int const expected[] = { 18, 29, 7, 42, 162, 6 };
    for (int c = 0; c < 6; ++c) {
        auto array = stereoArray(static_cast<SpeakerConfiguration>(c));
        EXPECT_EQ(array->getNumOfSpeakers(), expected[c]) << c;
        EXPECT_EQ(array->speakers.size(), size_t(expected[c]));
        EXPECT_EQ(array->speakerBuffer.numChannels, expected[c]);
    }
}

TEST(SpeakerArray, ConstructorRefusesWhatItCannotRender)
{
    struct Case {
        char const* what;
        float rate;
        int block;
        float worldScale;
        // Configuration and panner type are held as plain integers so that the table can carry
        // values outside the enums; they are cast only when the array is built.
        int configuration;
        int pannerType;
        bool halfRate;
        int expected; // 0 sample rate, 1 block size, 2 invalid argument, 3 configuration
    };
    // Each case spoils a single argument and leaves the others valid, so the exception type shows
    // which check refused it.
    Case const cases[] = {
        { "rate 0", 0.0f, kBlock, 1.0f, 5, 3, false, 0 },
        { "rate -1", -1.0f, kBlock, 1.0f, 5, 3, false, 0 },
        { "rate NaN", kNan, kBlock, 1.0f, 5, 3, false, 0 },
        { "rate +inf", kInf, kBlock, 1.0f, 5, 3, false, 0 },
        { "rate -inf", -kInf, kBlock, 1.0f, 5, 3, false, 0 },
        { "block 0", kRate, 0, 1.0f, 5, 3, false, 1 },
        { "block -1", kRate, -1, 1.0f, 5, 3, false, 1 },
        { "world scale NaN", kRate, kBlock, kNan, 5, 3, false, 2 },
        { "world scale inf", kRate, kBlock, kInf, 5, 3, false, 2 },
        { "panner -1", kRate, kBlock, 1.0f, 5, -1, false, 2 },
        { "ambisonic panner", kRate, kBlock, 1.0f, 5, 4, false, 2 },
        { "panner 5", kRate, kBlock, 1.0f, 5, 5, false, 2 },
        { "panner 1000", kRate, kBlock, 1.0f, 5, 1000, false, 2 },
        { "half rate", kRate, kBlock, 1.0f, 5, 3, true, 2 },
        { "configuration -1", kRate, kBlock, 1.0f, -1, 3, false, 3 },
        { "configuration 6", kRate, kBlock, 1.0f, 6, 3, false, 3 },
        { "configuration 1000", kRate, kBlock, 1.0f, 1000, 3, false, 3 },
    };
    for (Case const& c : cases) {
        auto build = [&] {
            SpeakerArrayImpl array(c.rate, c.block, c.worldScale, nullptr, static_cast<SpeakerConfiguration>(c.configuration),
                static_cast<PannerType>(c.pannerType), c.halfRate, false);
        };
        // EXPECT_THROW needs its exception type at compile time, so the number from the table
        // selects the assertion. The macro also accepts types derived from the one named.
        switch (c.expected) {
        case 0: EXPECT_THROW(build(), SampleRateException) << c.what; break;
        case 1: EXPECT_THROW(build(), BufferSizeException) << c.what; break;
        case 2: EXPECT_THROW(build(), std::invalid_argument) << c.what; break;
        default: EXPECT_THROW(build(), BadSpeakerConfigurationException) << c.what; break;
        }
    }
}

// Edge values that are accepted build an array that renders a full block.
TEST(SpeakerArray, AcceptedEdgeValuesBuildAWorkingArray)
{
    struct Case {
        float rate;
        int block;
        float worldScale;
    };
    // Zero and negative world scales are valid. With 1e30 the head's x of 0.3 becomes 3e29, which
    // still fits a float although its square does not, so limiting the head position has to cope
    // with that.
    for (Case c : { Case { 8000.0f, 1, 1.0f }, Case { 768000.0f, 4096, 0.0f }, Case { 48000.0f, 65536, -3.0f },
             Case { 1.0f, 16, 1e30f } }) {
        SpeakerArrayImpl array(c.rate, c.block, c.worldScale, nullptr, SpeakerConfiguration::Layout5_0_1_1,
            PannerType::Stereo, false, true);
        array.updateListenerHeadPosition({ 0.3f, -0.2f, 0.1f });
        std::vector<std::vector<float>> input(7, std::vector<float>(size_t(c.block), 0.25f));
        auto const out = render(array, input, c.block);
        // The assertion ends the test at the first bad sample; an expectation could report up to
        // 65536 failures per channel.
        for (auto const& channel : out)
            for (float v : channel)
                ASSERT_TRUE(std::isfinite(v)) << c.rate << " " << c.block;
    }
}

// |H(f)| of a real impulse response at f (cycles per sample).
double magnitudeAt(std::vector<float> const& h, double f)
{
    // Evaluates the Fourier sum directly at a single frequency. At f = 0 it reduces to the sum of
    // the samples, the gain for a constant signal, and f = 0.5 is the highest frequency the sample
    // rate can carry.
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += double(h[n]) * std::polar(1.0, -2.0 * 3.141592653589793 * f * double(n));
    return std::abs(sum);
}

// An impulse on input channel s comes out only through speaker s: at its
// stereo pan gains, through the 31-tap linear-phase correction filter.
TEST(SpeakerArray, ImpulseOfOneSpeakerPassesItsPanGainsAndTheCorrectionFilter)
{
    // Equal-power centre gain, about 0.7071 per side, so the two squares add up to 1. Front, back,
    // top and bottom have no sideways component and share it.
    double const c45 = std::sqrt(0.5);
    // Axes6 speakers seen from the centre: right, left, front, back, top, bottom.
    double const left[6] = { 0.0, 1.0, c45, c45, c45, c45 };
    double const right[6] = { 1.0, 0.0, c45, c45, c45, c45 };
    // Starting at frame 5 leaves room to see that nothing comes out early, while the last of the
    // 31 taps lands on frame 35, well inside the 64-frame block.
    constexpr int kAt = 5;
    for (int s = 0; s < 6; ++s) {
        // A new array for each speaker keeps the previous impulse's filter tail out of the
        // comparison.
        auto array = stereoArray(SpeakerConfiguration::Axes6);
        render(*array, {}, kBlock); // the pan gain ramps settle on silence
        std::vector<std::vector<float>> input(6, std::vector<float>(kBlock, 0.0f));
        input[size_t(s)][kAt] = 1.0f;
        auto const out = render(*array, input, kBlock);
        for (int i = 0; i < kBlock; ++i) {
            int const tap = i - kAt;
            double const h = tap >= 0 && tap < ZEV_NUM_CORRECTION_FIR_COEFS ? SpeakerArrayImpl::kFirCorrectionCoeffs[tap] : 0.0;
            EXPECT_NEAR(out[0][size_t(i)], left[s] * h, 1e-6) << "speaker " << s << " frame " << i;
            EXPECT_NEAR(out[1][size_t(i)], right[s] * h, 1e-6) << "speaker " << s << " frame " << i;
        }
    }
}

TEST(SpeakerArray, CorrectionFilterCutsOnlyTheLowFrequencies)
{
    auto array = stereoArray(SpeakerConfiguration::Axes6);
    render(*array, {}, kBlock);
    std::vector<std::vector<float>> input(6, std::vector<float>(kBlock, 0.0f));
    input[1][0] = 1.0f; // the left speaker: channel 0 at gain 1
    // With the impulse on frame 0 and a gain of 1, this channel is the filter's impulse response
    // itself: 31 taps followed by 33 zeros, which add nothing to the sums in magnitudeAt.
    std::vector<float> const h = render(*array, input, kBlock)[0];

    // Linear phase: symmetric about its 15-sample delay.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(h[size_t(k)], h[size_t(30 - k)]) << k;
    EXPECT_NEAR(h[15], 0.97562, 1e-6);
    // The same gain is checked as a factor and in decibels: 20 * log10(0.8507) is about -1.40.
    EXPECT_NEAR(magnitudeAt(h, 0.0), 0.8507, 1e-4);
    EXPECT_NEAR(20.0 * std::log10(magnitudeAt(h, 0.0)), -1.4, 0.01);
    for (double f : { 0.25, 0.3, 0.4, 0.5 })
        EXPECT_NEAR(magnitudeAt(h, f), 1.0, 2e-3) << f;
    // At 48 kHz, 0.05 cycles per sample is 2400 Hz, still inside the cut, while the 0.25 checked
    // above is 12 kHz, where the gain is back within 0.002 of 1.
    EXPECT_LT(magnitudeAt(h, 0.05), 0.95);
}

// The filters keep their history across blocks: rendering in blocks of 7
// and 64 frames gives the same result as whole blocks.
TEST(SpeakerArray, ShortBlocksRenderTheSameAsWholeBlocks)
{
    // Two equal arrays get the same signal, one as 64 frames and the other as 7 and then 57. The
    // filter reaches back 30 samples, so the start of the second piece depends on input from
    // before the split.
    auto whole = stereoArray(SpeakerConfiguration::Layout5_0_1_1);
    auto split = stereoArray(SpeakerConfiguration::Layout5_0_1_1);
    std::vector<std::vector<float>> input(7, std::vector<float>(kBlock));
    for (int c = 0; c < 7; ++c)
        for (int i = 0; i < kBlock; ++i)
            input[size_t(c)][size_t(i)] = std::sin(0.1f * float(i * (c + 1)));
    // Both arrays settle on silence first, so that no gain ramp is still running once their block
    // lengths differ.
    render(*whole, {}, kBlock);
    render(*split, {}, kBlock);
    auto const expected = render(*whole, input, kBlock);

    std::vector<std::vector<float>> first(7), second(7);
    for (int c = 0; c < 7; ++c) {
        first[size_t(c)].assign(input[size_t(c)].begin(), input[size_t(c)].begin() + 7);
        second[size_t(c)].assign(input[size_t(c)].begin() + 7, input[size_t(c)].end());
    }
    auto const a = render(*split, first, 7);
    auto const b = render(*split, second, kBlock - 7);
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(a[size_t(ch)][size_t(i)], expected[size_t(ch)][size_t(i)], 1e-6);
        // The second piece counts from 0 again, so its frame i - 7 matches frame i of the whole
        // block.
        for (int i = 7; i < kBlock; ++i)
            EXPECT_NEAR(b[size_t(ch)][size_t(i - 7)], expected[size_t(ch)][size_t(i)], 1e-6);
    }
}

TEST(SpeakerArray, SilenceGainAndExtraChannels)
{
    auto array = stereoArray(SpeakerConfiguration::Layout18);
    std::vector<std::vector<float>> silence(18, std::vector<float>(kBlock, 0.0f));
    for (auto const& channel : render(*array, silence, kBlock, 4))
        for (float v : channel)
            EXPECT_EQ(v, 0.0f);

    // A repeatable pattern of 13 levels from -0.5 to about 0.42, none of them zero. The channel
    // term shifts it, so neighbouring speakers get different samples.
    std::vector<std::vector<float>> noise(18, std::vector<float>(kBlock));
    for (int c = 0; c < 18; ++c)
        for (int i = 0; i < kBlock; ++i)
            noise[size_t(c)][size_t(i)] = float((c * 31 + i * 17) % 13) / 13.0f - 0.5f;
    // Extra output channels are cleared and stay clear.
    int const block = kBlock;
    AudioBufferList in(block, 18), out(block, 4);
    for (int c = 0; c < 18; ++c)
        std::copy(noise[size_t(c)].begin(), noise[size_t(c)].end(), in.channels[c]);
    // Filling the output with 9 first shows that zeros in channels 2 and 3 are written by the
    // array and were not simply there from the start. This is why the test does not use render,
    // which makes its own output buffer.
    for (int c = 0; c < 4; ++c)
        std::fill_n(out.channels[c], block, 9.0f);
    array->processSpeakers(in, out, block);
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < block; ++i)
            EXPECT_EQ(out.channels[c][i], 0.0f);
    // Without this check the test would also pass if the array cleared all four channels.
    double energy = 0.0;
    for (int i = 0; i < block; ++i)
        energy += out.channels[0][i] * out.channels[0][i];
    EXPECT_GT(energy, 0.1);

    // setGain(0): the attenuations ramp down over one block, then silence
    // leaves only the correction filters' 30-sample tail.
    array->setGain(0.0f);
    render(*array, noise, kBlock);
    auto const afterRamp = render(*array, noise, kBlock);
    // The last 30 samples of the previous block can reach frames 0 to 29 at most, so from frame 31
    // on the output must be exactly zero and not merely small.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = ZEV_NUM_CORRECTION_FIR_COEFS; i < kBlock; ++i)
            EXPECT_EQ(afterRamp[size_t(ch)][size_t(i)], 0.0f) << i;
}

// Blocks without frames only clear the output; longer ones than the array
// was built for render its block size.
TEST(SpeakerArray, FrameCountsOutsideTheBlockAreContained)
{
    // The array works in blocks of 8 while the buffers hold 32 frames, so anything rendered beyond
    // the block would land where it can be checked.
    auto array = stereoArray(SpeakerConfiguration::Axes6, 8);
    AudioBufferList in(32, 6), out(32, 2);
    for (int c = 0; c < 6; ++c)
        std::fill_n(in.channels[c], 32, 1.0f);
    for (int frames : { 0, -1, -1000 }) {
        // Refilled before every call; otherwise the zeros left by the previous count would hide a
        // call that clears nothing.
        std::fill_n(out.channels[0], 32, 5.0f);
        array->processSpeakers(in, out, frames);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(out.channels[0][i], 0.0f);
    }
    // Frames 8 to 31 are already zero from the loop above and must stay so, while the constant
    // input makes each of the first 8 frames nonzero.
    array->processSpeakers(in, out, 32);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(out.channels[0][i], 0.0f) << i;
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(out.channels[0][i], 0.0f) << i;

    // Too few input channels for the speakers, or a single output channel:
    // the output is only cleared.
    AudioBufferList fewInputs(32, 5), mono(32, 1);
    for (int c = 0; c < 5; ++c)
        std::fill_n(fewInputs.channels[c], 32, 1.0f);
    // Both outputs are prefilled and the frame count of 8 is valid, so zeros across all 32 frames
    // can only come from the handling of the channel counts.
    std::fill_n(out.channels[0], 32, 5.0f);
    array->processSpeakers(fewInputs, out, 8);
    std::fill_n(mono.channels[0], 32, 5.0f);
    array->processSpeakers(in, mono, 8);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(out.channels[0][i], 0.0f);
        EXPECT_EQ(mono.channels[0][i], 0.0f);
    }
}

} // namespace

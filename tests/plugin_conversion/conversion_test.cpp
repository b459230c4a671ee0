// Formshift's audio side against the real engine and shell: what a block
// does with stale channels, the cross-order gain, preparations at new rates
// and sizes, every layout the bus rule accepts, and allocation.
#include "ConversionRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

using namespace ConversionTest;
using ZEV::AmbisonicsFormat;

// Feeds seeded noise or plane waves through the conversion and compares the block with its earlier
// copy, with a second rig given the same signal, or with closed-form gains. Blocks are processed
// in place, so a test keeps a copy of whatever it compares later. Preparation must come before a
// block is converted; formats set on the page afterwards take effect in the following blocks. This
// length equals the rig's default shell size and stays below the 4096 frames the buffers hold.
constexpr int kFrames = 512;

// One noise signal is scaled onto all the channels, so the same seed gives two rigs the same input
// even when their blocks have different channel counts. Returns a copy, as the next call
// overwrites the block.
std::vector<std::vector<float>> run(ConversionRig& rig, Block& block, std::vector<double> const& gains,
                                    unsigned seed)
{
    block.fill(gains, noise(block.numFrames(), seed));
    block.process(rig);
    return block.samples;
}

// Returns void because the ASSERT macros need it; a failure leaves only this helper, and the
// calling test goes on.
void expectNear(std::vector<std::vector<float>> const& a, std::vector<std::vector<float>> const& b, float tolerance,
                const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            ASSERT_NEAR(a[c][i], b[c][i], tolerance) << what << ": channel " << c << " frame " << i;
}

TEST(Conversion, BlocksPassThroughBeforeAnyPreparation)
{
    ConversionRig rig;
    (void)rig.client.initialise(48000.0f, 512);
    Block block(16, 16, kFrames);
    block.fillNoise(1);
    const auto before = block.samples;
    block.process(rig);
    EXPECT_EQ(block.samples, before);
}

TEST(Conversion, PreparationChoosesFormatsFromTheLayout)
{
    ConversionRig rig;
    const auto prepared = rig.prepare(8, 8);
    ASSERT_TRUE(prepared.chosen.has_value());
    EXPECT_EQ(prepared.chosen->input, 1);
    EXPECT_EQ(prepared.chosen->output, 6);
    EXPECT_EQ(prepared.chosen->working, AmbisonicsFormat::AmbiX2nd);
    EXPECT_EQ(rig.conversion.getInputFormat(), 1);
    EXPECT_EQ(rig.conversion.getOutputType(), 6);
    EXPECT_EQ(rig.conversion.getBuiltWorkingFormat(), AmbisonicsFormat::AmbiX2nd);

    // Same counts again: nothing is chosen again, the page's choice stays.
    rig.conversion.setOutputType(1);
    // The page's 1 differs from the 6 chosen before, so a new choice would show up in the next
    // check.
    EXPECT_FALSE(rig.prepare(8, 8).chosen.has_value());
    EXPECT_EQ(rig.conversion.getOutputType(), 1);

    // An unsupported count leaves formats and objects as they were, and is
    // not retried with the same counts.
    EXPECT_FALSE(rig.prepare(4, 4).chosen.has_value());
    EXPECT_EQ(rig.conversion.getInputFormat(), 1);
    EXPECT_EQ(rig.conversion.getOutputType(), 1);
}

// The buffers and objects are built for the largest working format either
// side allows, so a page may pick third order when only the output has 16.
TEST(Conversion, CapacityFollowsTheLargerSide)
{
    struct Case {
        int inputs, outputs;
        AmbisonicsFormat built;
    };
    // One side with 16 channels is enough for third order, whichever side it is: 9/16 and 16/2
    // both build it. With 8/2 neither side reaches 16, and second order is built.
    for (const auto& c : { Case { 9, 9, AmbisonicsFormat::AmbiX2nd }, Case { 9, 16, AmbisonicsFormat::AmbiX3rd },
                           Case { 8, 16, AmbisonicsFormat::AmbiX3rd }, Case { 16, 2, AmbisonicsFormat::AmbiX3rd },
                           Case { 8, 2, AmbisonicsFormat::AmbiX2nd } }) {
        ConversionRig rig;
        ASSERT_EQ(rig.prepare(c.inputs, c.outputs).error, ZEV::CoreError::Success);
        EXPECT_EQ(rig.conversion.getBuiltWorkingFormat(), c.built) << c.inputs << "/" << c.outputs;
        // The rig prepares with a shell size of 512, yet the buffers hold 4096 frames; a larger
        // shell size raises this, as the 8192 test below shows.
        EXPECT_EQ(rig.conversion.getBuiltFrameCapacity(), 4096);
    }
}

// Third-order blocks, then the page picks second-order input with binaural
// output: channels 9..15 of the old blocks must not reach the ears.
TEST(Conversion, SecondOrderAfterThirdOrderSoundsLikeAFreshInstance)
{
    ConversionRig used;
    ASSERT_EQ(used.prepare(16, 16).error, ZEV::CoreError::Success);
    used.conversion.setOutputType(1);
    Block third(16, 16, kFrames);
    for (int k = 0; k < 4; ++k) {
        // Noise in all 16 channels leaves channels 9 to 15 non-zero, which a later second-order
        // block would pick up if it read stale data.
        third.fillNoise(100 + unsigned(k));
        third.process(used);
    }
    used.conversion.setInputFormat(2);

    ConversionRig fresh;
    // This rig is built for second order only, while the used one keeps its third-order objects,
    // so the difference in build must not be heard either.
    ASSERT_EQ(fresh.prepare(9, 9).error, ZEV::CoreError::Success);
    fresh.conversion.setOutputType(1);

    // Silence first, so both rotators have faded in and both ears' filters
    // hold nothing; then the same second-order signal in both.
    const auto gains = encodeAmbiX(fromAzimuthElevation(60, 10), 2);
    Block a(16, 16, kFrames), b(9, 9, kFrames);
    for (int k = 0; k < 3; ++k) {
        (void)run(used, a, std::vector<double>(9, 0.0), 1);
        (void)run(fresh, b, std::vector<double>(9, 0.0), 1);
        for (size_t ch = 0; ch < 2; ++ch)
            ASSERT_EQ(energy(a.samples[ch]), 0.0) << "silence in, silence out (block " << k << ")";
    }
    for (int k = 0; k < 4; ++k) {
        // Here left and right are the used and the fresh rig, not ears; the ears are channels 0
        // and 1 of each.
        const auto left = run(used, a, gains, 300 + unsigned(k));
        const auto right = run(fresh, b, gains, 300 + unsigned(k));
        expectNear({ left[0], left[1] }, { right[0], right[1] }, 1e-6f, "ears");
        // Binaural output fills two channels, and the other 14 of the host's buffer must be
        // cleared rather than keep the input.
        for (size_t ch = 2; ch < 16; ++ch)
            ASSERT_EQ(energy(left[ch]), 0.0) << ch;
    }
}

// The cross-order gain reaches the converter only for third-order output of
// a lower-order input: order 1 by the gain, order 2 by its square.
TEST(Conversion, CrossOrderGainOnlyForUpconversionToThirdOrder)
{
    struct Case {
        int input, output;
        bool applied;
    };
    const double gainDb = 4.0;
    // 4 dB gives g = 1.585, so order 2 is expected at g * g = 2.512.
    const double g = std::pow(10.0, gainDb / 20.0);
    // Each unapplied case misses one condition: with 3 to 7 the input is third order already, and
    // the other three don't put out third order.
    for (const auto& c : { Case { 2, 7, true }, Case { 1, 7, true }, Case { 3, 7, false }, Case { 2, 6, false },
                           Case { 3, 2, false }, Case { 2, 5, false } }) {
        ConversionRig rig;
        ASSERT_EQ(rig.prepare(16, 16).error, ZEV::CoreError::Success);
        rig.conversion.setInputFormat(c.input);
        rig.conversion.setOutputType(c.output);
        rig.controls.gainDb = gainDb;

        // The reference keeps its default gain and gets the same formats and noise, so the gain is
        // the only difference between the two.
        ConversionRig plain;
        ASSERT_EQ(plain.prepare(16, 16).error, ZEV::CoreError::Success);
        plain.conversion.setInputFormat(c.input);
        plain.conversion.setOutputType(c.output);

        Block a(16, 16, kFrames), b(16, 16, kFrames);
        std::vector<std::vector<float>> withGain, without;
        // Each round overwrites both blocks, so only the third is compared, once the rigs have run
        // for two.
        for (int k = 0; k < 3; ++k) {
            a.fillNoise(40 + unsigned(k));
            b.fillNoise(40 + unsigned(k));
            a.process(rig);
            b.process(plain);
        }
        EXPECT_EQ(rig.conversion.isCrossOrderGainApplied(), c.applied) << c.input << " -> " << c.output;
        for (int ch = 0; ch < 16; ++ch) {
            // The order of a channel in ACN numbering: 0 is order 0, 1 to 3 order 1, 4 to 8 order
            // 2, 9 to 15 order 3. Channel 5, for instance, is scaled by g * g where the gain
            // applies.
            const int order = ch < 1 ? 0 : ch < 4 ? 1 : ch < 9 ? 2 : 3;
            const double scale = !c.applied ? 1.0 : order == 1 ? g : order == 2 ? g * g : 1.0;
            for (int i = 0; i < kFrames; ++i)
                ASSERT_NEAR(a.samples[size_t(ch)][size_t(i)], scale * b.samples[size_t(ch)][size_t(i)], 2e-5)
                    << c.input << " -> " << c.output << " channel " << ch;
        }
    }
}

TEST(Conversion, NewRateRebuildsTheRendererAndKeepsTheFormats)
{
    ConversionRig rig;
    ASSERT_EQ(rig.prepare(16, 16, 48000.0f).error, ZEV::CoreError::Success);
    rig.conversion.setInputFormat(2);
    rig.conversion.setOutputType(1);
    Block block(16, 16, kFrames);
    // Gives the 48 kHz renderer some history, which must not be heard after the rebuild at 44.1
    // kHz.
    for (int k = 0; k < 3; ++k) {
        block.fillNoise(7 + unsigned(k));
        block.process(rig);
    }
    EXPECT_EQ(rig.conversion.getRendererSampleRate(), 48000);

    const auto prepared = rig.prepare(16, 16, 44100.0f);
    // The counts are the same, so the formats set by the page survive even though the rate makes a
    // rebuild necessary.
    EXPECT_FALSE(prepared.chosen.has_value());
    EXPECT_EQ(prepared.error, ZEV::CoreError::Success);
    EXPECT_EQ(rig.conversion.getRendererSampleRate(), 44100);
    EXPECT_EQ(rig.conversion.getInputFormat(), 2);
    EXPECT_EQ(rig.conversion.getOutputType(), 1);

    ConversionRig fresh;
    ASSERT_EQ(fresh.prepare(16, 16, 44100.0f).error, ZEV::CoreError::Success);
    fresh.conversion.setInputFormat(2);
    fresh.conversion.setOutputType(1);
    Block other(16, 16, kFrames);
    // Right of the listener and slightly behind, so the two ears get different signals and a swap
    // would be noticed.
    const auto gains = encodeAmbiX(fromAzimuthElevation(-100, 0), 2);
    (void)run(rig, block, std::vector<double>(9, 0.0), 1);
    (void)run(fresh, other, std::vector<double>(9, 0.0), 1);
    for (int k = 0; k < 3; ++k) {
        const auto a = run(rig, block, gains, 50 + unsigned(k));
        const auto b = run(fresh, other, gains, 50 + unsigned(k));
        // Compares all 16 channels, so the cleared ones beyond the ears are checked too.
        expectNear(a, b, 1e-6f, "44.1 kHz ears");
    }
}

TEST(Conversion, LargerShellBlockPassesThroughUntilTheNextPreparation)
{
    ConversionRig rig;
    ASSERT_EQ(rig.prepare(9, 9, 48000.0f, 512).error, ZEV::CoreError::Success);
    rig.conversion.setOutputType(6);
    ASSERT_EQ(rig.conversion.getBuiltFrameCapacity(), 4096);

    // Another instance's host asks for larger blocks; the shell follows.
    ZEV::PluginShellClient other(ZEV::PluginShell::get());
    // Both clients use the one shell that PluginShell::get() returns, so this call changes the
    // shell's size for the rig as well, without any prepare() on the rig.
    ASSERT_EQ(other.initialise(48000.0f, 8192), 0);

    Block big(9, 9, 8192);
    big.fillNoise(5);
    const auto before = big.samples;
    big.process(rig);
    // 8192 frames exceed the capacity of 4096, and the block is left whole rather than converted
    // in part.
    EXPECT_EQ(big.samples, before) << "longer than the buffers: left as it came";

    EXPECT_FALSE(rig.prepare(9, 9, 48000.0f, 8192).chosen.has_value());
    EXPECT_EQ(rig.conversion.getBuiltFrameCapacity(), 8192);
    EXPECT_EQ(rig.conversion.getOutputType(), 6) << "formats kept";
    // For the front the gains are 1, 0, 0, 1, 0, 0, -0.5, 0, 0.866 in channel order.
    const auto gains = encodeAmbiX(fromAzimuthElevation(0, 0), 2);
    // Both blocks use seed 9, the one the reference below is drawn with; only the second is
    // checked.
    for (int k = 0; k < 2; ++k)
        (void)run(rig, big, gains, 9);
    // An unturned front source passes as itself.
    for (int ch = 0; ch < 9; ++ch)
        for (int i = 0; i < 8192; i += 97)
            ASSERT_NEAR(big.samples[size_t(ch)][size_t(i)],
                        float(gains[size_t(ch)]) * noise(8192, 9)[size_t(i)], 2e-5);
}

TEST(Conversion, PreparationThatStoppedIsTriedAgainWithTheSameLayout)
{
    ConversionRig rig;
    rig.conversion.update(ZEV::PluginShellClient::Data {}); // no rate, no size: the factories refuse
    FormatConversion::Layout layout;
    layout.totalInputs = 9;
    layout.totalOutputs = 9;
    // A stopped preparation must not count as done for this layout: the second prepare() below
    // passes the same counts and has to build.
    ASSERT_NE(rig.conversion.prepare(layout, rig.controls).error, ZEV::CoreError::Success);
    Block block(9, 9, kFrames);
    block.fillNoise(3);
    const auto before = block.samples;
    block.process(rig);
    EXPECT_EQ(block.samples, before) << "nothing built: left as it came";

    ZEV::PluginShellClient::Data shellNow; // the shell's rate and size have come meanwhile
    shellNow.sampleRate = 48000.0f;
    shellNow.bufferSize = 4096;
    // Goes straight to the conversion, as the rig's own client is never initialised in this test.
    rig.conversion.update(std::move(shellNow));
    rig.controls.yawDegrees = 90.0;
    ASSERT_EQ(rig.conversion.prepare(layout, rig.controls).error, ZEV::CoreError::Success);
    const auto gains = encodeAmbiX(fromAzimuthElevation(0, 0), 2);
    (void)run(rig, block, gains, 11);
    const auto turned = run(rig, block, gains, 12);
    // A yaw of +90 degrees takes a front source to azimuth -90, the right. Channel 1 is then -1
    // and channel 3 is 0, where the unturned source has 0 and 1, so a turn the wrong way fails on
    // the sign of channel 1.
    const auto expected = encodeAmbiX(fromAzimuthElevation(-90, 0), 2);
    for (int ch = 0; ch < 9; ++ch)
        EXPECT_NEAR(turned[size_t(ch)][100], float(expected[size_t(ch)]) * noise(kFrames, 12)[100], 1e-4)
            << "channel " << ch;
}

TEST(Conversion, TypesWithoutARenderingPassThrough)
{
    // None of these has a working format; noise is used so that a cleared block would fail as
    // surely as a converted one. Each value gets its own rig, so no earlier choice can be in
    // force.
    for (int type : { 3, 4, 8, 0, 42 }) {
        ConversionRig rig;
        ASSERT_EQ(rig.prepare(16, 16).error, ZEV::CoreError::Success);
        rig.conversion.setOutputType(type);
        Block block(16, 16, kFrames);
        block.fillNoise(3);
        const auto before = block.samples;
        block.process(rig);
        EXPECT_EQ(block.samples, before) << "output type " << type;
    }
    for (int input : { 4, 0, -7 }) {
        ConversionRig rig;
        ASSERT_EQ(rig.prepare(16, 16).error, ZEV::CoreError::Success);
        rig.conversion.setInputFormat(input);
        Block block(16, 16, kFrames);
        block.fillNoise(4);
        const auto before = block.samples;
        block.process(rig);
        EXPECT_EQ(block.samples, before) << "input format " << input;
    }
}

TEST(Conversion, ThirdOrderChoiceOnNineChannelsFallsBackToSecondAndKeepsIt)
{
    ConversionRig rig;
    ASSERT_EQ(rig.prepare(9, 9).error, ZEV::CoreError::Success);
    rig.conversion.setOutputType(7);
    Block block(9, 9, kFrames);
    block.fillNoise(6);
    // The fallback happens while a block is processed: type 7 needs 16 channels, the host has 9,
    // and the stored type becomes 6. The second block checks that the replacement settles.
    block.process(rig);
    EXPECT_EQ(rig.conversion.getOutputType(), 6);
    block.process(rig);
    EXPECT_EQ(rig.conversion.getOutputType(), 6);
}

// Every layout the bus rule accepts (at least 8 inputs, any outputs) with
// every page input and output: each side is judged by its own count, so the
// output is either the type's channels (the rest zero) or the block as it came.
TEST(Conversion, EveryAcceptedLayoutWithEveryPageChoice)
{
    // Includes counts between the ambisonic sizes (12), above the largest (18 and 20) and no
    // outputs at all.
    const int inputCounts[] = { 8, 9, 12, 16, 18 };
    const int outputCounts[] = { 0, 1, 2, 4, 8, 9, 16, 20 };
    for (int inputs : inputCounts)
        for (int outputs : outputCounts) {
            ConversionRig rig;
            ASSERT_EQ(rig.prepare(inputs, outputs).error, ZEV::CoreError::Success) << inputs << "/" << outputs;
            const int capacity = rig.conversion.getBuiltWorkingFormat() == AmbisonicsFormat::AmbiX3rd ? 16 : 9;
            for (int pageInput : { 1, 2, 3 })
                for (int pageOutput : { 1, 2, 5, 6, 7 }) {
                    rig.conversion.setInputFormat(pageInput);
                    rig.conversion.setOutputType(pageOutput);
                    Block block(inputs, outputs, 256);
                    block.fillNoise(unsigned(inputs * 100 + outputs));
                    const auto before = block.samples;
                    block.process(rig);

                    // The expectation starts from the formats the channel counts allow, not from
                    // the page's, since a choice that doesn't fit is replaced before the block is
                    // converted.
                    const int input = ZEV::Formats::inputSupportedByChannelCount(inputs, pageInput);
                    const int output = ZEV::Formats::outputSupportedByChannelCount(outputs, pageOutput);
                    // Channels the conversion works on. Ambisonic outputs 2, 6 and 7 fix it at 4,
                    // 9 and 16; outputs 1 and 5 follow the input, 16 for third order and 9 for
                    // lower ones. 0 means there is no rendering.
                    const int working = output == 2 ? 4 : output == 6 ? 9 : output == 7 ? 16
                        : (output == 1 || output == 5) ? (input == 3 ? 16 : 9) : 0;
                    // A working format larger than what was built leaves the block untouched, just
                    // like a type without a rendering.
                    const bool processed = working != 0 && working <= capacity;
                    const int m = ZEV::Formats::channelsOfOutput(output);
                    const auto where = std::to_string(inputs) + "/" + std::to_string(outputs) + " page "
                        + std::to_string(pageInput) + "," + std::to_string(pageOutput);
                    if (!processed) {
                        ASSERT_EQ(block.samples, before) << where;
                        continue;
                    }
                    ASSERT_LE(m, outputs) << where;
                    for (int ch = 0; ch < block.numChannels(); ++ch)
                        for (float v : block.samples[size_t(ch)]) {
                            ASSERT_TRUE(std::isfinite(v)) << where;
                            // The block has max(inputs, outputs) channels, so this also covers
                            // input channels past the host's outputs: at 16/2 with output 1,
                            // channels 2 to 15 must be zero.
                            if (ch >= m) {
                                ASSERT_EQ(v, 0.0f) << where << " channel " << ch;
                            }
                        }
                }
        }
}

TEST(Conversion, BlocksAllocateNothingAcrossFormatChanges)
{
    ConversionRig rig;
    ASSERT_EQ(rig.prepare(16, 16).error, ZEV::CoreError::Success);
    Block block(16, 16, kFrames);
    block.fillNoise(8);
    rig.controls.gainDb = 2.0;
    long allocations = 0;
    // The second pass also covers the change from the last pair of formats back to the first.
    for (int pass = 0; pass < 2; ++pass)
        for (int input : { 3, 2, 1 })
            for (int output : { 1, 2, 5, 6, 7, 3, 8, 1 }) {
                rig.conversion.setInputFormat(input);
                rig.conversion.setOutputType(output);
                // The 48 steps turn the yaw by 336 degrees in all, so no two of them measure the
                // same rotation.
                rig.controls.yawDegrees += 7.0;
                rig.controls.pitchDegrees -= 3.0;
                // Opened after the setters and for each step anew, so only the two blocks are
                // counted.
                const ZEVTest::AllocationScope scope;
                block.process(rig);
                // The first block takes in the new formats and angles, and this one runs with them
                // unchanged, so both situations are measured.
                block.process(rig);
                allocations += scope.count();
            }
    EXPECT_EQ(allocations, 0);
}

} // namespace

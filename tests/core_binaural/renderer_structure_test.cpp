// Structure of the binaural renderer: which set it uses, how the channels
// reach the two ears, formats, rates, and block-size independence.
#include "support/HardwareSkip.h"
#include "engine/core/Zv_AmbiBinauralRendererImpl.h"
#include "engine/core/Zv_BinauralFilters.h"
#include "engine/core/Zv_CpuFeatures.h"
#include "render_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace ZEVTest;
using ZEV::AmbiBinauralRendererImpl;
using ZEV::AmbisonicIRContainer;
using ZEV::AmbisonicsFormat;

// One filter set with the tables the lookup must return. coefs and numTaps are compared by
// address, expectedTaps by value, so a wrong table and a changed tap count fail separately.
struct StructureSetCase {
    int order;
    float rate;
    float const* const* coefs;
    int32_t const* numTaps;
    std::vector<int32_t> expectedTaps;
};

std::vector<StructureSetCase> const& allSets()
{
    // Tap counts stand in ACN order, one for each of the (order + 1)^2 channels: 9 for order 2, 16
    // for order 3. The longest is 760, which the block length of the impulse test has to exceed.
    static std::vector<StructureSetCase> const sets = {
        { 2, 44100.0f, ZEV::ambiCoefs_2c_44100, ZEV::kNumTaps_2c_44100, { 161, 165, 163, 69, 65, 160, 164, 64, 166 } },
        { 2, 48000.0f, ZEV::ambiCoefs_2c_48000, ZEV::kNumTaps_2c_48000, { 180, 184, 181, 77, 80, 179, 183, 84, 185 } },
        { 2, 96000.0f, ZEV::ambiCoefs_2c_96000, ZEV::kNumTaps_2c_96000, { 381, 388, 383, 174, 180, 378, 386, 188, 390 } },
        { 2, 192000.0f, ZEV::ambiCoefs_2c_192000, ZEV::kNumTaps_2c_192000, { 742, 755, 747, 329, 340, 736, 752, 356, 759 } },
        { 3, 44100.0f, ZEV::ambiCoefs_3c_44100, ZEV::kNumTaps_3c_44100,
            { 161, 165, 164, 69, 68, 160, 164, 64, 166, 156, 66, 158, 161, 79, 69, 74 } },
        { 3, 48000.0f, ZEV::ambiCoefs_3c_48000, ZEV::kNumTaps_3c_48000,
            { 180, 183, 182, 77, 73, 179, 183, 84, 185, 175, 104, 175, 179, 142, 91, 73 } },
        { 3, 96000.0f, ZEV::ambiCoefs_3c_96000, ZEV::kNumTaps_3c_96000,
            { 381, 387, 385, 174, 175, 378, 386, 188, 390, 370, 228, 370, 379, 304, 202, 175 } },
        { 3, 192000.0f, ZEV::ambiCoefs_3c_192000, ZEV::kNumTaps_3c_192000,
            { 742, 755, 750, 329, 331, 735, 752, 356, 760, 721, 436, 721, 738, 588, 385, 331 } },
    };
    return sets;
}

AmbisonicIRContainer lookUp(int order, float rate)
{
    return order == 2 ? ZEV::get2OAAmbisonicImpulseResponse(rate) : ZEV::get3OAAmbisonicImpulseResponse(rate);
}

TEST(BinauralFilterSets, EveryRateFindsItsOwnSetWithTheFixedTapCounts)
{
    for (StructureSetCase const& s : allSets()) {
        SCOPED_TRACE(testing::Message() << "order " << s.order << " rate " << s.rate);
        AmbisonicIRContainer const ir = lookUp(s.order, s.rate);
        EXPECT_EQ(ir.coefs, s.coefs);
        EXPECT_EQ(ir.numTaps, s.numTaps);
        EXPECT_EQ(ir.order, s.order);
        // Asserted, because the lines below read numChannels entries from the tables and a count
        // too high would run past their end.
        ASSERT_EQ(ir.numChannels, channelsOf(s.order));
        EXPECT_EQ(std::vector<int32_t>(s.numTaps, s.numTaps + ir.numChannels), s.expectedTaps);
        for (int c = 0; c < ir.numChannels; ++c)
            for (int k = 0; k < s.numTaps[c]; ++k)
                ASSERT_TRUE(std::isfinite(s.coefs[c][k]));
    }
}

TEST(BinauralFilterSets, OnlyExactRatesSelectASet)
{
    // 44099.996f is the float next below 44100, so even the smallest rounding tolerance in the
    // lookup would fail here. NaN equals nothing and must end in the same empty set: null tables,
    // order -1, no channels.
    for (float rate : { 44100.5f, 44099.996f, 88200.0f, 32000.0f, 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN() })
        for (int order : { 2, 3 }) {
            AmbisonicIRContainer const ir = lookUp(order, rate);
            EXPECT_EQ(ir.coefs, nullptr) << rate;
            EXPECT_EQ(ir.order, -1);
            EXPECT_EQ(ir.numChannels, 0);
            EXPECT_EQ(ir.numTaps, nullptr);
        }
}

// An impulse on one channel yields that channel's response on the left ear,
// and on the right ear the same (m >= 0) or its negative (m < 0).
TEST(BinauralRenderer, EachChannelReachesTheEarsWithItsResponseAndSymmetry)
{
    for (StructureSetCase const& s : allSets()) {
        // Longer than the longest filter (760 taps), so one block holds the whole response and at
        // least 40 zeros after it, and one block of zeros is enough to flush the history.
        int const length = 800;
        AmbiBinauralRendererImpl renderer(s.rate, length, formatOf(s.order));
        for (int c = 0; c < channelsOf(s.order); ++c) {
            SCOPED_TRACE(testing::Message() << "order " << s.order << " rate " << s.rate << " channel " << c);
            Channels in(channelsOf(s.order), Signal(length, 0.0f));
            in[c][0] = 1.0f;
            Stereo const out = render(renderer, in, { length }, length);
            // flush the history before the next channel
            render(renderer, Channels(channelsOf(s.order), Signal(length, 0.0f)), { length }, length);
            // Negative m is antisymmetric between the ears: ACN 1 has l = 1 and m = -1, so the
            // right ear gets the negated response, while ACN 2 with m = 0 gives both ears the
            // same.
            float const sign = modeOf(c) < 0 ? -1.0f : 1.0f;
            for (int j = 0; j < length; ++j) {
                // Exact equality can be asked for because a single unit sample is the only
                // non-zero input: each output is one coefficient times 1 plus zeros. A -0 from the
                // sign compares equal to 0.
                float const expected = j < s.numTaps[c] ? s.coefs[c][j] : 0.0f;
                ASSERT_EQ(out.left[j], expected) << j;
                ASSERT_EQ(out.right[j], sign * expected) << j;
            }
        }
    }
}

TEST(BinauralRenderer, SecondOrderIgnoresThirdOrderChannels)
{
    int const n = 256;
    AmbiBinauralRendererImpl renderer(48000.0f, n, AmbisonicsFormat::AmbiX2nd);
    Channels in(16, Signal(n, 0.0f));
    // Only ACN 9 to 15, the third order, carry sound; channels 0 to 8 stay zero, so the left ear
    // must be exactly zero rather than merely quiet.
    for (int c = 9; c < 16; ++c)
        in[c] = noise(n, 10 + c);
    Stereo const out = render(renderer, in, { n }, n);
    for (int j = 0; j < n; ++j)
        ASSERT_EQ(out.left[j], 0.0f);
}

TEST(BinauralRenderer, FormatSwitchTakesEffectAtTheNextBlockAndRefusesOthers)
{
    int const n = 256;
    AmbiBinauralRendererImpl renderer(48000.0f, n, AmbisonicsFormat::AmbiX2nd);
    Channels impulse(16, Signal(n, 0.0f));
    impulse[0][0] = 1.0f;

    // 5 and 7, the two formats the renderer plays, are left out of the list. A refusal returns -12
    // and must leave the current format alone, which the field and the next render both confirm.
    for (int f : { -1, 0, 1, 2, 3, 4, 6, 8, 13, 99 })
        EXPECT_EQ(renderer.setAmbisonicsFormat(AmbisonicsFormat(f)), -12) << f;
    EXPECT_EQ(renderer.format, AmbisonicsFormat::AmbiX2nd);
    Stereo out = render(renderer, impulse, { n }, n);
    EXPECT_EQ(out.left[0], ZEV::ambiIR_2c_48000_0[0]);
    EXPECT_EQ(out.left[40], ZEV::ambiIR_2c_48000_0[40]);

    EXPECT_EQ(renderer.setAmbisonicsFormat(AmbisonicsFormat::AmbiX3rd), 0);
    // Sample 40 lies well inside channel 0's 180 taps. The 256 frames of the render before outlast
    // those taps, so nothing of the first impulse overlaps the second.
    out = render(renderer, impulse, { n }, n);
    EXPECT_EQ(out.left[40], ZEV::ambiIR_3c_48000_0[40]);
    EXPECT_EQ(out.right[40], ZEV::ambiIR_3c_48000_0[40]);
    EXPECT_EQ(renderer.setAmbisonicsFormat(AmbisonicsFormat::AmbiX2nd), 0);
    EXPECT_EQ(renderer.format, AmbisonicsFormat::AmbiX2nd);
}

// Silent renderers: a format other than 5 or 7, or a rate without a set.
// Every output channel is cleared over the list's own length, not just numFrames.
TEST(BinauralRenderer, UnsupportedFormatOrRateRendersSilenceOverTheWholeOutputList)
{
    struct Case {
        float rate;
        AmbisonicsFormat format;
    };
    for (Case const& k : { Case { 48000.0f, AmbisonicsFormat::AmbiX1st }, Case { 48000.0f, AmbisonicsFormat::None },
             Case { 88200.0f, AmbisonicsFormat::AmbiX3rd }, Case { 32000.0f, AmbisonicsFormat::AmbiX2nd },
             Case { 44100.5f, AmbisonicsFormat::AmbiX3rd } }) {
        SCOPED_TRACE(testing::Message() << k.rate << " format " << int(k.format));
        int const n = 128;
        AmbiBinauralRendererImpl renderer(k.rate, n, k.format);
        ZEV::AudioBufferList in(n, 16), out(n, 4);
        for (int c = 0; c < 16; ++c)
            for (int j = 0; j < n; ++j)
                in.channels[c][j] = 0.5f;
        for (int block = 0; block < 3; ++block) {
            // Refilled before each block so that a sample the renderer leaves untouched shows as
            // 7. The call asks for 64 frames, yet all 128 of the list must be zero, and it still
            // returns 0.
            for (int c = 0; c < 4; ++c)
                std::fill(out.channels[c], out.channels[c] + n, 7.0f);
            EXPECT_EQ(renderer.process(in, out, 64), 0);
            for (int c = 0; c < 4; ++c)
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ(out.channels[c][j], 0.0f) << c << " " << j;
        }
    }
}

TEST(BinauralRenderer, ExtraOutputChannelsAreClearedOverTheListLength)
{
    int const n = 200;
    AmbiBinauralRendererImpl renderer(48000.0f, n, AmbisonicsFormat::AmbiX2nd);
    ZEV::AudioBufferList in(n, 9), out(n, 3);
    in.channels[0][0] = 1.0f;
    // Stale values in both channels: the unused third one must be cleared from the first sample,
    // the left ear from sample 50, where the rendered frames end.
    std::fill(out.channels[2], out.channels[2] + n, 3.0f);
    std::fill(out.channels[0], out.channels[0] + n, 3.0f);
    EXPECT_EQ(renderer.process(in, out, 50), 0);
    for (int j = 0; j < n; ++j)
        ASSERT_EQ(out.channels[2][j], 0.0f);
    for (int j = 50; j < n; ++j)
        ASSERT_EQ(out.channels[0][j], 0.0f);
    EXPECT_EQ(out.channels[0][0], ZEV::ambiIR_2c_48000_0[0]);
}

// Any split into blocks gives the plain convolution of the whole signal.
TEST(BinauralRenderer, BlockSplitsMatchADirectConvolution)
{
    struct Case {
        int order;
        float rate;
        std::vector<int> blocks;
    };
    // Block sizes are cycled and the last one is cut to fit: 1, 7, 64, 333 and 512 sum to 917, so
    // two rounds give 1834, then 1, 7 and 64 reach 1906 and only 94 frames of the 333 remain.
    for (Case const& k : { Case { 2, 48000.0f, { 1, 7, 64, 333, 512 } }, Case { 3, 44100.0f, { 512 } },
             Case { 3, 96000.0f, { 3, 100, 8, 250 } }, Case { 2, 192000.0f, { 480 } } }) {
        SCOPED_TRACE(testing::Message() << "order " << k.order << " rate " << k.rate);
        int const total = 2000, maxBlock = 512;
        Channels in;
        for (int c = 0; c < channelsOf(k.order); ++c)
            in.push_back(noise(total, unsigned(c + 1)));
        AmbiBinauralRendererImpl renderer(k.rate, maxBlock, formatOf(k.order));
        Stereo const out = render(renderer, in, k.blocks, maxBlock);
        // The reference takes its coefficients from the renderer itself, so this checks the
        // convolution and its carried history, not the filter data. The 2e-5 tolerance covers
        // single against double precision.
        auto const ref = referenceEars(renderer.format == AmbisonicsFormat::AmbiX3rd ? renderer.convolution3OA.ir : renderer.convolution2OA.ir, in);
        for (int j = 0; j < total; ++j) {
            ASSERT_NEAR(out.left[j], ref[0][j], 2e-5) << j;
            ASSERT_NEAR(out.right[j], ref[1][j], 2e-5) << j;
        }
    }
}

// Each channel is added straight into its ear sum; the 4-wide and 8-wide
// filters give the same ears bit for bit, over odd block splits too.
TEST(BinauralRenderer, FilterWidthsGiveTheSameEarsBitForBit)
{
    // Must come before useAvx is forced below: 8-wide instructions on a processor without them
    // would crash the test run, not fail it.
    if (!ZEV::CPU::can_use_intel_core_4th_gen_features())
        ZEV_SKIP_FOR_HARDWARE("processor lacks the 8-wide feature set");
    int const total = 1500, maxBlock = 512;
    Channels in;
    for (int c = 0; c < 16; ++c)
        in.push_back(noise(total, unsigned(c + 40)));
    AmbiBinauralRendererImpl eight(48000.0f, maxBlock, AmbisonicsFormat::AmbiX3rd);
    AmbiBinauralRendererImpl four(48000.0f, maxBlock, AmbisonicsFormat::AmbiX3rd);
    for (ZEV::FIR& f : eight.convolution3OA.filters)
        f.useAvx = true;
    for (ZEV::FIR& f : four.convolution3OA.filters)
        f.useAvx = false;
    // A block of 5 is shorter than one 8-wide vector, and the last block is 66 frames (1500 - 2 *
    // 717), so both widths have to deal with leftovers.
    Stereo const a = render(eight, in, { 512, 5, 200 }, maxBlock);
    Stereo const b = render(four, in, { 512, 5, 200 }, maxBlock);
    // Compares bytes, so even 0 against -0 counts as a difference, which == would let pass.
    EXPECT_EQ(0, std::memcmp(a.left.data(), b.left.data(), sizeof(float) * total));
    EXPECT_EQ(0, std::memcmp(a.right.data(), b.right.data(), sizeof(float) * total));
}

} // namespace

/*
 * Checks two FIR filters against a plain double-precision convolution and against themselves.
 * ZEV::FIR keeps its taps and runs four or eight samples wide, so the FirWidth cases run once per
 * width; ZEV::SIMD::Fir is given its taps at each call. Both carry past input from one call to the
 * next, so a comparison starts from new filters and feeds them the signal in order. Two kinds of
 * demand are made: closeness to the true convolution, and bit equality between block splits,
 * widths and ways of adding, which fixes the order of the rounding.
 */
#include "support/HardwareSkip.h"
#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_Fir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The same length and seed give the same values again, so a failure can be repeated; values lie in
// [-1, 1).
std::vector<float> noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// y[j] = Σ h[k] x[j-k] in double, zero before the start.
std::vector<double> directConvolution(std::vector<float> const& h, std::vector<float> const& x)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t j = 0; j < x.size(); ++j)
        for (std::size_t k = 0; k < h.size() && k <= j; ++k)
            y[j] += double(h[k]) * double(x[j - k]);
    return y;
}

// Feeds x through one filter, going round the list of block sizes and cutting the last block to
// what is left. The filter is taken by reference, so its history runs on across blocks and after
// the return. The list must not be empty, and a list of zeros would never end. The fill of -99
// makes an unwritten sample stand out.
std::vector<float> runInBlocks(ZEV::FIR& fir, std::vector<float> const& x, std::vector<std::size_t> const& blocks)
{
    std::vector<float> y(x.size(), -99.0f);
    std::size_t pos = 0;
    for (std::size_t b = 0; pos < x.size(); ++b) {
        std::size_t const n = std::min(blocks[b % blocks.size()], x.size() - pos);
        fir.process(x.data() + pos, y.data() + pos, n);
        pos += n;
    }
    return y;
}

// The parameter is the width: true for eight, false for four. The eight-wide runs are skipped on a
// processor without the needed features, since executing them there could stop the program with an
// illegal instruction.
struct FirWidth : ::testing::TestWithParam<bool> {
    void SetUp() override
    {
        if (GetParam() && !ZEV::CPU::can_use_intel_core_4th_gen_features())
            ZEV_SKIP_FOR_HARDWARE("processor lacks the 8-wide feature set");
    }
    ZEV::FIR make(std::vector<float> const& h) const
    {
        ZEV::FIR fir(h.data(), h.size());
        // Set after construction, so that the parameter decides the width whatever the constructor
        // chose.
        fir.useAvx = GetParam();
        return fir;
    }
};

TEST_P(FirWidth, MatchesDoublePrecisionConvolutionForManyTapCountsAndBlockSizes)
{
    // The counts lie on both sides of the vector widths (3, 7, 8, 9) and include long filters with
    // a remainder, such as 185 = 23 * 8 + 1.
    for (std::size_t taps : { 1u, 2u, 3u, 7u, 8u, 9u, 31u, 41u, 185u }) {
        auto const h = noise(taps, unsigned(taps));
        auto const x = noise(700, 7);
        auto const expect = directConvolution(h, x);
        for (std::size_t block : { 1u, 3u, 5u, 8u, 13u, 64u, 100u, 256u }) {
            // A new filter for each block size: the reference assumes silence before the first
            // sample, and leftover history would spoil the start.
            auto fir = make(h);
            auto const y = runInBlocks(fir, x, { block });
            double worst = 0.0;
            for (std::size_t j = 0; j < x.size(); ++j)
                worst = std::max(worst, std::fabs(y[j] - expect[j]));
            // The bound grows with the square root of the tap count, as independent rounding
            // errors do: 2e-6 for one tap, about 2.7e-5 for 185.
            EXPECT_LT(worst, 2e-6 * std::sqrt(double(taps))) << "taps " << taps << " block " << block;
        }
    }
}

TEST_P(FirWidth, BlockSplitDoesNotChangeOneBit)
{
    for (std::size_t taps : { 2u, 8u, 41u, 120u }) {
        auto const h = noise(taps, 3);
        auto const x = noise(111, 4);
        auto whole = make(h);
        auto split = make(h);
        auto const a = runInBlocks(whole, x, { 111 });
        // Block 3 is shorter than either vector, 8 fills whole vectors and 100 takes the rest.
        // Bits agree only if an output is summed in the same order wherever it falls in a block.
        auto const b = runInBlocks(split, x, { 3, 8, 100 });
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << "taps " << taps;
    }
}

TEST_P(FirWidth, WorkedCases)
{
    // A new filter passes its input unchanged, and again after init().
    auto const x = noise(40, 5);
    ZEV::FIR identity(8);
    identity.useAvx = GetParam();
    auto y = runInBlocks(identity, x, { 40 });
    EXPECT_EQ(y, x);
    identity.init();
    y = runInBlocks(identity, x, { 9, 31 });
    EXPECT_EQ(y, x);

    // Taps {0, 1} delay by one sample across blocks.
    auto delay = make({ 0.0f, 1.0f });
    std::vector<float> ramp(16);
    for (int i = 0; i < 16; ++i)
        ramp[i] = float(i + 1);
    // The ramp starts at 1, so a delay of one gives y[i] = i. y[0] = 0 comes from the silent
    // history, and y[8] = 8 from the last sample of the first block.
    y = runInBlocks(delay, ramp, { 8 });
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(y[i], float(i)) << i;

    // Two taps, one block of five: shorter than the vector width.
    auto two = make({ 0.5f, 0.25f });
    // out[1] = 0.5 * 2 + 0.25 * 1 = 1.25; these values are exact in binary, so equality is fair.
    std::vector<float> five { 1, 2, 3, 4, 5 }, out(5);
    two.process(five.data(), out.data(), 5);
    std::vector<float> const expect { 0.5f, 1.25f, 2.0f, 2.75f, 3.5f };
    EXPECT_EQ(out, expect);
}

// Adding into a sum equals filtering into a scratch array and adding it
// there, bit for bit, for every tap count and block split (short blocks too).
TEST_P(FirWidth, AddingEqualsFilteringThenAdding)
{
    for (std::size_t taps : { 1u, 3u, 8u, 41u, 185u }) {
        auto const h = noise(taps, unsigned(taps) + 20);
        auto const x = noise(1100, 21);
        auto const base = noise(1100, 22);
        auto plain = make(h);
        auto adding = make(h);
        std::vector<float> sum = base, expect(x.size());
        // 1100 samples split into 512, 3, 37, 7, 512 and a last block of 29.
        std::size_t const blocks[] = { 512, 3, 37, 7, 512 };
        std::size_t pos = 0;
        for (std::size_t b = 0; pos < x.size(); ++b) {
            std::size_t const n = std::min(blocks[b % 5], x.size() - pos);
            std::vector<float> scratch(n);
            // Both filters get the same blocks, so their histories stay equal and only the way of
            // adding differs.
            plain.process(x.data() + pos, scratch.data(), n);
            for (std::size_t i = 0; i < n; ++i)
                expect[pos + i] = scratch[i] + base[pos + i];
            // The filter sum must be complete before it is added to the output; adding tap
            // products straight onto the old value would round differently.
            adding.processAdding(x.data() + pos, sum.data() + pos, n);
            pos += n;
        }
        EXPECT_EQ(0, std::memcmp(sum.data(), expect.data(), sum.size() * sizeof(float))) << "taps " << taps;
    }
}

// The name function makes the tests end in "eight" or "four" instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Widths, FirWidth, ::testing::Values(true, false),
    [](auto const& info) { return std::string(info.param ? "eight" : "four"); });

// Both widths must group and round their sums alike. A fused multiply-add in just one of them
// rounds once where the other rounds twice, and could break the equality.
TEST(Fir, WidthsAgreeBitForBit)
{
    if (!ZEV::CPU::can_use_intel_core_4th_gen_features())
        ZEV_SKIP_FOR_HARDWARE("processor lacks the 8-wide feature set");
    auto const h = noise(185, 9);
    auto const x = noise(1000, 10);
    ZEV::FIR eight(h.data(), h.size()), four(h.data(), h.size());
    eight.useAvx = true;
    four.useAvx = false;
    auto const a = runInBlocks(eight, x, { 512, 37 });
    auto const b = runInBlocks(four, x, { 512, 37 });
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));

    // The same when adding into a sum.
    std::vector<float> sumEight = noise(1000, 11), sumFour = sumEight;
    // The step uses the n set in the body, so pos moves by the block just done: 300, 5, 300, 5,
    // 300, 5 and 85.
    for (std::size_t pos = 0, n = 0, b = 0; pos < x.size(); pos += n, ++b) {
        n = std::min<std::size_t>(b % 2 ? 5 : 300, x.size() - pos);
        eight.processAdding(x.data() + pos, sumEight.data() + pos, n);
        four.processAdding(x.data() + pos, sumFour.data() + pos, n);
    }
    EXPECT_EQ(0, std::memcmp(sumEight.data(), sumFour.data(), sumEight.size() * sizeof(float)));
}

TEST(Fir, SetIRKeepsHigherTapsAndHistory)
{
    // The vector dies at the end of this statement, so the filter must hold its own copy of the
    // taps.
    ZEV::FIR fir(std::vector<float> { 1, 2, 3 }.data(), 3);
    float const newFirst[1] = { 5.0f };
    fir.setIR(newFirst, 1); // taps become {5, 2, 3}
    // A single 1 followed by zeros reads the taps out in order, then silence.
    std::vector<float> x { 1, 0, 0, 0, 0, 0, 0, 0 }, y(8);
    fir.process(x.data(), y.data(), 8);
    EXPECT_EQ(y[0], 5.0f);
    EXPECT_EQ(y[1], 2.0f);
    EXPECT_EQ(y[2], 3.0f);
    EXPECT_EQ(y[3], 0.0f);
}

TEST(Fir, ZeroTapsAreOneSilentTapAndNeverWriteOutsideTheFilter)
{
    // No tap array gives one tap of value 0, hence silence; the count-only constructor below
    // passes the input through even for a count of 0.
    ZEV::FIR empty(nullptr, 0);
    EXPECT_EQ(empty.getNumTaps(), 1u);
    std::vector<float> x(20, 1.0f), y(20, 7.0f);
    empty.process(x.data(), y.data(), 20);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);

    ZEV::FIR identity(0ul);
    identity.process(x.data(), y.data(), 20);
    EXPECT_EQ(y, x);
}

TEST(SimdFir, HalvesInPlaceWithOneTap)
{
    ZEV::SIMD::Fir fir(1);
    float const taps[1] = { 0.5f };
    std::vector<float> x { 2, 4, 6 };
    // The output comes first here, while ZEV::FIR::process takes the input first.
    fir.process(x.data(), x.data(), 3, taps);
    EXPECT_EQ(x, (std::vector<float> { 1, 2, 3 }));
}

TEST(SimdFir, InPlaceSeparateAndSplitCallsAgreeWithDirectConvolution)
{
    for (int numTaps : { 2, 4, 17, 40 }) {
        auto const h = noise(std::size_t(numTaps), 11);
        auto const x = noise(60, 12);
        auto const expect = directConvolution(h, x);

        ZEV::SIMD::Fir separate(numTaps), inPlace(numTaps), split(numTaps);
        std::vector<float> out(x.size());
        separate.process(out.data(), x.data(), int(x.size()), h.data());

        std::vector<float> same = x;
        // In place the output overwrites the input, so samples still needed as history must be
        // saved first. The result must equal the separate run exactly.
        inPlace.process(same.data(), same.data(), int(same.size()), h.data());

        std::vector<float> pieces = x;
        split.process(pieces.data(), pieces.data(), 7, h.data());
        split.process(pieces.data() + 7, pieces.data() + 7, 13, h.data());
        split.process(pieces.data() + 20, pieces.data() + 20, 40, h.data());

        for (std::size_t j = 0; j < x.size(); ++j) {
            EXPECT_NEAR(out[j], expect[j], 1e-5) << numTaps << " " << j;
            EXPECT_EQ(same[j], out[j]);
            // The split run of 7 + 13 + 40 samples only has to be close, unlike the bit equality
            // asked of ZEV::FIR.
            EXPECT_NEAR(pieces[j], expect[j], 1e-5);
        }
    }
}

// Unlike ZEV::FIR, which turns a count of 0 into a usable filter, this constructor throws.
TEST(SimdFir, RefusesFewerThanOneTap)
{
    EXPECT_THROW(ZEV::SIMD::Fir(0), ZEV::BufferSizeException);
    EXPECT_THROW(ZEV::SIMD::Fir(-3), ZEV::BufferSizeException);
}

} // namespace

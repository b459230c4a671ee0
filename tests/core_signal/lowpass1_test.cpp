#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_Lowpass1.h"
#include "support/HardwareSkip.h"
#include "test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

using testing::kPi;

// The coefficient the filter aims at for a cut, computed in double.
double targetCoeff(double baseGain, double cut)
{
    double const g = std::sqrt(0.99) * std::pow(baseGain / std::sqrt(0.99), 1.0 - cut);
    return ((0.10023925 * std::pow(g, 8) - 0.35355338) * g + 1.2533141) * g;
}

// Zero-delay-feedback one-pole with gain G: G(1 + z⁻¹) / (1 − (1 − 2G) z⁻¹).
double zdfMagnitude(double G, double frequency, double sampleRate)
{
    std::complex<double> const z1 = std::polar(1.0, -2.0 * kPi * frequency / sampleRate);
    return std::abs(G * (1.0 + z1) / (1.0 - (1.0 - 2.0 * G) * z1));
}

TEST(Lowpass1, RefusesABadSampleRate)
{
    for (float rate : {0.0f, -44100.0f}) {
        try {
            Lowpass1 f(rate, 5.0f);
            FAIL() << rate;
        } catch (SampleRateException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad sample rate. Line: 937 at: Lowpass1");
        }
    }
}

TEST(Lowpass1, ClampsTheCutoff)
{
    EXPECT_FLOAT_EQ(Lowpass1(48000.0f, 5.0f).baseGain, std::sqrt(2.0f * 5.0f / 48000.0f));
    EXPECT_FLOAT_EQ(Lowpass1(48000.0f, 0.0f).baseGain, std::sqrt(2.0f * 5e-5f));
    EXPECT_FLOAT_EQ(Lowpass1(48000.0f, 30000.0f).baseGain, std::sqrt(2.0f * 0.495f));
    Lowpass1 const f(48000.0f, 5.0f);
    EXPECT_NEAR(f.cutScale, std::log(std::sqrt(0.99)) - std::log(f.baseGain), 1e-6);
}

TEST(Lowpass1, CutOfOneLeavesEverythingUntouched)
{
    Lowpass1 f(48000.0f, 100.0f);
    std::vector<float> x = testing::whiteNoise(64, 1);
    f.process(x.data(), 64, 1.0f / 64, 0.3f);
    Lowpass1 const before = f;
    std::vector<float> y = testing::whiteNoise(64, 2);
    std::vector<float> const original = y;
    for (float cut : {1.0f, 1.5f, std::nanf("")}) {
        f.process(y.data(), 64, 1.0f / 64, cut);
        EXPECT_EQ(y, original);
        EXPECT_EQ(f.state, before.state);
        EXPECT_EQ(f.coeff, before.coeff);
        EXPECT_EQ(f.noiseIndex, before.noiseIndex);
    }
    f.process(y.data(), 64, 1.0f / 64, 0.999f);
    EXPECT_NE(y, original);
}

TEST(Lowpass1, OffsetPairAdvancesEvenForAnEmptyBlock)
{
    Lowpass1 f(48000.0f, 5.0f);
    for (int k = 1; k <= 9; ++k) {
        f.process(nullptr, 0, 1.0f, 0.0f);
        EXPECT_EQ(f.noiseIndex, (2 * k) & 14);
    }
    for (int k = 0; k < 16; k += 2) {
        EXPECT_GE(f.noise[k], 1e-15f);
        EXPECT_LE(f.noise[k], 1.5e-15f);
        EXPECT_GE(f.noise[k + 1], -4e-16f);
        EXPECT_LE(f.noise[k + 1], 1e-16f);
    }
}

TEST(Lowpass1, CoefficientArrivesAtItsTargetOnTheLastSample)
{
    // The target uses exact exp and pow (the filter's exp polynomial is good to
    // about 3e-5); the glide adds the rounding of 256 float steps.
    Lowpass1 f(48000.0f, 5.0f);
    for (float cut : {0.0f, 0.5f, 0.9f, -2.0f}) {
        std::vector<float> x(256, 0.0f);
        f.process(x.data(), 256, 1.0f / 256, cut);
        EXPECT_NEAR(f.coeff, targetCoeff(f.baseGain, std::max(cut, 0.0f)), 1e-4 * f.coeff + 1e-5) << "cut " << cut;
    }
}

TEST(Lowpass1, SettledFilterMatchesTheZdfOnePole)
{
    float const rate = 48000.0f;
    struct Case {
        float cutoff, cut;
    };
    for (Case c : {Case{5.0f, 0.0f}, Case{1000.0f, 0.0f}, Case{5.0f, 0.6f}, Case{5.0f, 0.999f}}) {
        Lowpass1 f(rate, c.cutoff);
        std::vector<float> settle(512, 0.0f);
        f.process(settle.data(), 512, 1.0f / 512, c.cut);
        double const G = double(f.coeff) * double(f.coeff);
        for (double freq : {2.0, 50.0, 1000.0, 9000.0}) {
            int const n = 96000;
            std::vector<float> x = testing::sine(n, freq, rate, 0.5);
            for (int i = 0; i < n; i += 480)
                f.process(x.data() + i, 480, 1.0f / 480, c.cut);
            double const measured = testing::toneAmplitude(x, n / 2, n / 2, freq, rate) / 0.5;
            EXPECT_NEAR(testing::toDb(measured), testing::toDb(zdfMagnitude(G, freq, rate)), 0.01)
                << "cutoff " << c.cutoff << " cut " << c.cut << " at " << freq << " Hz";
        }
    }
}

TEST(Lowpass1, CutMovesTheCutoffFromBaseToNearNyquist)
{
    float const rate = 48000.0f;
    Lowpass1 f(rate, 5.0f);
    // The base cutoff is where the magnitude is 3 dB down.
    double const G0 = targetCoeff(f.baseGain, 0.0) * targetCoeff(f.baseGain, 0.0);
    EXPECT_NEAR(testing::toDb(zdfMagnitude(G0, 5.0, rate)), -3.0103, 0.05);
    // Near a cut of 1 it passes almost everything.
    double const G1 = targetCoeff(f.baseGain, 0.999) * targetCoeff(f.baseGain, 0.999);
    EXPECT_GT(testing::toDb(zdfMagnitude(G1, 15000.0, rate)), -1.0);
}

// An infinite last sample must not stay in the state: the next block would
// start from it, and its first sample would come out NaN. Three filters per
// group (so the 8-wide path takes them in one pass): +Inf, -Inf and a NaN as
// the last sample of the first block, then clean blocks. Param: group width.
class Lowpass1BadState : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (GetParam() == 8 && !CPU::can_use_intel_core_4th_gen_features())
            ZEV_SKIP_FOR_HARDWARE("processor lacks the 8-wide feature set");
    }
};

TEST_P(Lowpass1BadState, ClearsANonFiniteStateSoTheNextBlockIsFinite)
{
    float const inf = std::numeric_limits<float>::infinity();
    float const bad[] = { inf, -inf, std::numeric_limits<float>::quiet_NaN() };
    constexpr int kCount = 3;
    constexpr int kFrames = 256;
    for (int hit = 0; hit < kCount; ++hit) {
        std::vector<Lowpass1> filters(kCount, Lowpass1(48000.0f, 1000.0f));
        std::vector<std::vector<float>> blocks(kCount);
        Lowpass1* f[kCount];
        float* b[kCount];
        float const cuts[kCount] = { 0.0f, 0.3f, 0.6f };
        for (int block = 0; block < 3; ++block) {
            for (int j = 0; j < kCount; ++j) {
                blocks[j] = testing::whiteNoise(kFrames, unsigned(10 * block + j + 1));
                f[j] = &filters[j];
                b[j] = blocks[j].data();
            }
            if (block == 0)
                blocks[hit][kFrames - 1] = bad[hit];
            processLowpassGroupWidth(GetParam(), f, b, kCount, kFrames, 1.0f / kFrames, cuts);
            for (int j = 0; j < kCount; ++j) {
                SCOPED_TRACE(::testing::Message() << "bad sample " << bad[hit] << ", block " << block << ", filter " << j);
                ASSERT_TRUE(std::isfinite(filters[j].state)) << filters[j].state;
                // The block that carried it may show it in its last sample only.
                int const checked = block == 0 && j == hit ? kFrames - 1 : kFrames;
                for (int i = 0; i < checked; ++i)
                    ASSERT_TRUE(std::isfinite(blocks[j][i])) << "frame " << i << " is " << blocks[j][i];
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, Lowpass1BadState, ::testing::Values(1, 8),
                         [](::testing::TestParamInfo<int> const& info) {
                             return info.param == 8 ? std::string("VectorLanes") : std::string("Scalar");
                         });

} // namespace
} // namespace DSP
} // namespace ZEV

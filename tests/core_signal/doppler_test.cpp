#include "engine/core/Zv_CbDoppler.h"
#include "engine/core/Zv_Exceptions.h"
#include "test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

float const kInverseSpeed = 1.0f / 340.0f;

// Writes the stream into the ring block by block and reads it back through
// the Doppler reader, as a source does. Stream values are their 1-based
// positions, so every output names the input sample it was read from.
struct DopplerRig {
    DopplerRig(int ringSize, float rate)
        : ring(ringSize, rate)
        , doppler(ring, rate)
    {
    }

    // Returns the output block; stream position of sample i is written + i.
    std::vector<float> block(float distance, int n)
    {
        std::vector<float> in(n);
        for (int i = 0; i < n; ++i)
            in[i] = float(written + 1 + i);
        ring.write(in.data(), n);
        doppler.updateDoppler(distance, n, kInverseSpeed);
        std::vector<float> out(n, -1.0f);
        doppler.process(out.data(), n);
        written += n;
        return out;
    }

    CircularBuffer ring;
    CbDoppler doppler;
    long written = 0;
};

TEST(CbDoppler, StaticDistanceDelaysByTheTravelTime)
{
    DopplerRig rig(24000, 48000.0f);
    for (int b = 0; b < 6; ++b) {
        long const start = rig.written;
        std::vector<float> const out = rig.block(3.4f, 512);
        EXPECT_EQ(rig.doppler.targetDelay, 480);
        for (int i = 0; i < 512; ++i) {
            long const source = start + 1 + i - 480;
            ASSERT_EQ(out[i], source > 0 ? float(source) : 0.0f) << "block " << b << " sample " << i;
        }
    }
}

TEST(CbDoppler, TargetStaysWithinTheRing)
{
    CircularBuffer ring(24000, 48000.0f);
    CbDoppler doppler(ring, 48000.0f);
    struct Case {
        float distance;
        int target;
    };
    // Values beyond the ring are clamped before they become an int.
    for (Case c : {Case{-3.0f, 0}, Case{std::nanf(""), 0}, Case{1000.0f, 24000 - 512}, Case{1e12f, 24000 - 512},
                   Case{INFINITY, 24000 - 512}, Case{-INFINITY, 0}, Case{0.34f, 48}}) {
        doppler.updateDoppler(c.distance, 512, kInverseSpeed);
        EXPECT_EQ(doppler.targetDelay, c.target) << "distance " << c.distance;
    }
}

TEST(CbDoppler, LevelSetsTheGlidePole)
{
    CircularBuffer ring(100, 48000.0f);
    CbDoppler doppler(ring, 48000.0f);
    EXPECT_EQ(doppler.glideCoeff, 0.9995f);
    EXPECT_EQ(doppler.glideGain, 1.0f - 0.9995f);
    struct Case {
        float level, pole;
    };
    for (Case c : {Case{2.0f, 0.999f}, Case{1.0f, 0.999f}, Case{0.5f, 0.99925f}, Case{0.0f, 0.9995f}, Case{-1.0f, 0.9995f}}) {
        doppler.setDopplerLevel(c.level);
        EXPECT_FLOAT_EQ(doppler.glideCoeff, c.pole) << c.level;
        EXPECT_EQ(doppler.glideGain, 1.0f - doppler.glideCoeff);
    }
    doppler.setDopplerLevel(std::nanf(""));
    EXPECT_FALSE(std::isnan(doppler.glideCoeff));
}

// From a settled delay d0 the smoothed delay after k steps is
// T + (d0 − T)·aᵏ; a step is taken per leading sample and per group of four.
TEST(CbDoppler, GlideFollowsTheOnePoleSmoother)
{
    for (float level : {0.0f, 1.0f}) {
        for (int n : {512, 510}) {
            DopplerRig rig(48000, 48000.0f);
            rig.doppler.setDopplerLevel(level);
            for (int b = 0; b < 4; ++b)
                rig.block(3.4f, n);
            double const d0 = rig.doppler.delay;
            double const a = rig.doppler.glideCoeff;
            ASSERT_EQ(d0, 480.0);

            long steps = 0;
            for (int b = 0; b < 40; ++b) {
                long const start = rig.written;
                std::vector<float> const out = rig.block(10.2f, n);
                double const target = rig.doppler.targetDelay;
                ASSERT_EQ(target, 1440.0);
                for (int i = 0; i < n; ++i) {
                    int const lead = n % 4;
                    long const k = steps + (i < lead ? i + 1 : lead + (i - lead) / 4 + 1);
                    double const exact = target + (d0 - target) * std::pow(a, double(k));
                    double const readDelay = double(start + 1 + i) - out[i];
                    double const nearestInt = std::round(exact);
                    // The float recursion drifts by a few hundredths of a sample
                    // over thousands of steps: near an integer either side may be read.
                    if (std::fabs(exact - nearestInt) < 0.05) {
                        ASSERT_NEAR(readDelay, nearestInt - 0.5, 0.5 + 1e-9) << "level " << level << " block " << b << " sample " << i;
                    } else {
                        ASSERT_EQ(readDelay, std::floor(exact)) << "level " << level << " block " << b << " sample " << i << " exact " << exact;
                    }
                }
                steps += n % 4 + n / 4;
            }
        }
    }
}

// A source moving away lowers the pitch by the rate at which the delay grows.
TEST(CbDoppler, PitchDuringAGlide)
{
    float const rate = 48000.0f;
    double const f = 1000.0;
    int const n = 512;
    CircularBuffer ring(48000, rate);
    CbDoppler doppler(ring, rate);
    std::vector<float> const input = testing::sine(n * 200, f, rate);
    std::vector<float> output(input.size());
    for (int b = 0; b < 200; ++b) {
        ring.write(input.data() + b * n, n);
        doppler.updateDoppler(b < 4 ? 3.4f : 10.2f, n, kInverseSpeed);
        doppler.process(output.data() + b * n, n);
    }
    double const a = doppler.glideCoeff;
    auto smoothedDelay = [&](long t) { // t counts samples from the start of block 4
        return 1440.0 + (480.0 - 1440.0) * std::pow(a, double(t) / 4.0);
    };
    for (long from : {1024L, 4096L, 10000L}) {
        long const to = from + 4096;
        // Zero crossings upward, between samples by linear interpolation.
        std::vector<double> crossings;
        for (long t = from; t < to; ++t) {
            long const i = 4 * n + t;
            if (output[i - 1] < 0.0f && output[i] >= 0.0f)
                crossings.push_back(double(t - 1) + output[i - 1] / double(output[i - 1] - output[i]));
        }
        ASSERT_GT(crossings.size(), 10u);
        double const measured = double(crossings.size() - 1) / (crossings.back() - crossings.front()) * rate;
        double const t0 = crossings.front(), t1 = crossings.back();
        double const expected = f * (1.0 - (smoothedDelay(long(t1)) - smoothedDelay(long(t0))) / (t1 - t0));
        EXPECT_LT(expected, f * 0.98) << "the glide should audibly lower the pitch";
        EXPECT_NEAR(measured, expected, expected * 2e-3) << "window at " << from;
    }
}

// A ring shorter than a block: the block's oldest samples are gone and read
// as 0, nothing is read or written outside the ring.
TEST(CbDoppler, RingShorterThanABlock)
{
    DopplerRig rig(100, 8000.0f);
    rig.block(0.0f, 30);
    std::vector<float> const out = rig.block(0.0f, 150);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(out[i], i < 50 ? 0.0f : float(31 + i)) << i;
    EXPECT_EQ(rig.doppler.targetDelay, 0);
}

TEST(CbDoppler, TwoBlockRingAtALowRateReachesAFullBlockOfDelay)
{
    CircularBuffer ring(500.0f, 8000.0f, 4096);
    CbDoppler doppler(ring, 8000.0f);
    std::vector<float> in(4096), out(4096);
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < 4096; ++i)
            in[i] = float(b * 4096 + i + 1);
        ring.write(in.data(), 4096);
        doppler.updateDoppler(1000.0f, 4096, kInverseSpeed);
        doppler.process(out.data(), 4096);
    }
    EXPECT_EQ(doppler.targetDelay, 4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(out[i], float(4096 + i + 1)) << i;
}

TEST(CbDoppler, ReadsStayInTheRingWhenTheBlockGrows)
{
    DopplerRig rig(2048, 48000.0f);
    for (int b = 0; b < 6; ++b)
        rig.block(1000.0f, 256); // target 2048 - 256
    // A longer block than the target was set for: the delay is held to the ring.
    std::vector<float> in(1024, 1.0f), out(1024);
    rig.ring.write(in.data(), 1024);
    rig.doppler.process(out.data(), 1024);
    EXPECT_EQ(rig.doppler.targetDelay, 1024);
}

TEST(CbDoppler, RefusesABadSampleRate)
{
    CircularBuffer ring(16, 48000.0f);
    try {
        CbDoppler doppler(ring, 0.0f);
        FAIL();
    } catch (SampleRateException const& e) {
        EXPECT_EQ(std::string(e.what()), "Bad sample rate. Line: 1313 at: CbDoppler");
    }
}

} // namespace
} // namespace DSP
} // namespace ZEV

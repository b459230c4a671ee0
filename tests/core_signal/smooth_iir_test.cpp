/*
 * Drives a first-order filter through coefficient changes and checks both the glide to the new
 * values and the filtering itself. setCoeffs() only sets targets; process() starts a glide segment
 * and advances it, while processNoInterp() applies the targets at once. The glide is read from the
 * output or from the filter's own fields, and the settled filter is compared with a
 * double-precision reference.
 */
#include "engine/core/Zv_SmoothIIR.h"
#include "test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

// Feeds ones one sample per call (one glide step each) with a1 = b1 = 0,
// so every output is the b0 in use for that sample.
std::vector<float> b0PerSample(SmoothIIR& f, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        float x = 1.0f;
        f.process(&x, 1);
        out.push_back(x);
    }
    return out;
}

TEST(SmoothIIR, FixedRampGlidesOverItsLength)
{
    struct Case {
        int rampLength;
        std::vector<float> b0;
    };
    // A ramp of length N takes N - 1 steps, but at least one: length 5 moves b0 by 0.25 per
    // sample, while 1 and 2 both arrive after one step. The first output is still 0 because a
    // sample is filtered before b0 advances. These fractions are exact in binary, so the vectors
    // can be compared with ==.
    std::vector<Case> const cases = {
        {1, {0.0f, 1.0f, 1.0f, 1.0f}},
        {2, {0.0f, 1.0f, 1.0f, 1.0f}},
        {3, {0.0f, 0.5f, 1.0f, 1.0f}},
        {5, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
    };
    for (Case const& c : cases) {
        SmoothIIR f(c.rampLength);
        f.setCoeffs(1.0f, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(b0PerSample(f, int(c.b0.size())), c.b0) << "ramp length " << c.rampLength;
    }
}

TEST(SmoothIIR, GroupsOfFourShareOneGlideStep)
{
    SmoothIIR f(3);
    f.setCoeffs(1.0f, 0.0f, 1.0f, 0.0f);
    std::vector<float> x(14, 1.0f);
    f.process(x.data(), 14); // two single samples, then three groups
    std::vector<float> const expected = {0.0f, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 14; ++i)
        EXPECT_NEAR(x[i], expected[i], 1e-12f) << i;

    // Twelve samples leave no remainder over four, so the two steps are spread over whole groups:
    // samples 0 to 3 give 0, 4 to 7 give 0.5 and 8 to 11 give 1.
    SmoothIIR g(3);
    g.setCoeffs(1.0f, 0.0f, 1.0f, 0.0f);
    std::vector<float> y(12, 1.0f);
    g.process(y.data(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(y[i], 0.5f * float(i / 4), 1e-12f) << i;
}

// Glide increment of the segment that brings b0 to its new target.
float firstIncrementTowards(SmoothIIR& f, float b0)
{
    f.setCoeffs(1.0f, 0.0f, b0, 0.0f);
    // Forty single-sample steps outlast the longest ramp used here (8 steps), so b0 has settled
    // and the next call measures its jump from this target.
    std::vector<float> v = b0PerSample(f, 40);
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] != v[i - 1])
            return v[i] - v[i - 1];
    return 0.0f;
}

TEST(SmoothIIR, AdaptiveRampUsesTheLongRampOnlyForLargeJumps)
{
    SmoothIIR f(3, 9, 0.5f); // 2 or 8 steps
    // The jump from 0 to 1 exceeds the threshold, yet the first segment still takes 2 steps.
    // Later, 1 to 1.75 takes 8 steps of 0.09375, while 1.75 to 1.25 only equals the threshold and
    // takes 2 steps of -0.25.
    EXPECT_FLOAT_EQ(firstIncrementTowards(f, 1.0f), 0.5f) << "first segment: short ramp";
    EXPECT_FLOAT_EQ(firstIncrementTowards(f, 1.75f), 0.75f / 8.0f) << "jump above threshold";
    EXPECT_FLOAT_EQ(firstIncrementTowards(f, 1.25f), -0.5f / 2.0f) << "jump of exactly the threshold";
}

TEST(SmoothIIR, EmptyBlockStartsTheFirstSegment)
{
    SmoothIIR f(3, 9, 0.5f);
    f.setCoeffs(1.0f, 0.2f, 0.7f, 0.1f);
    // With a count of 0 the targets are still taken over and the ramp is set up, but b0 does not
    // advance.
    f.process(nullptr, 0);
    EXPECT_FALSE(f.firstSegment);
    EXPECT_EQ(f.stepsLeft, 2);
    EXPECT_EQ(f.b0Ramp.end, 0.7f);
    EXPECT_EQ(f.b0Ramp.value, 0.0f);
}

// Reference: y[n] = b0·x[n] + b1·x[n−1] − a1·y[n−1] in double.
std::vector<double> directForm(std::vector<float> const& x, double a1, double b0, double b1)
{
    std::vector<double> y(x.size());
    double x1 = 0.0, y1 = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        y[n] = b0 * x[n] + b1 * x1 - a1 * y1;
        x1 = x[n];
        y1 = y[n];
    }
    return y;
}

TEST(SmoothIIR, SettledFilterMatchesTheDifferenceEquation)
{
    float const a1 = -0.93f, b0 = 0.41f, b1 = -0.27f;
    std::vector<float> const x = testing::whiteNoise(3000, 7);
    std::vector<double> const ref = directForm(x, a1, b0, b1);
    // Mixes single samples, whole groups and blocks with a remainder, so the state has to carry
    // over between them. Eight rounds of 351 samples and 90 more leave 102, to which the last 256
    // is cut.
    int const blocks[] = {7, 64, 13, 1, 2, 3, 256, 5};

    for (bool glide : {true, false}) {
        SmoothIIR f(5, 50, 0.1f);
        f.setCoeffs(1.0f, a1, b0, b1);
        std::vector<float> settle(64, 0.0f);
        f.process(settle.data(), 64); // at least two segments: values equal targets
        ASSERT_EQ(f.b0Ramp.value, b0);
        // Gives the filter the same zero history that directForm() starts from.
        f.state = 0.0f;

        std::vector<float> y = x;
        size_t pos = 0;
        for (int k = 0; pos < y.size(); ++k) {
            int const n = std::min<int>(blocks[k % 8], int(y.size() - pos));
            if (glide)
                f.process(y.data() + pos, n);
            else
                f.processNoInterp(y.data() + pos, n);
            pos += n;
        }
        for (size_t n = 0; n < y.size(); ++n)
            ASSERT_NEAR(y[n], ref[n], 2e-5) << (glide ? "process" : "processNoInterp") << " sample " << n;
    }
}

TEST(SmoothIIR, NoInterpUsesTargetsAndLeavesTheGlideAlone)
{
    SmoothIIR f(4);
    f.setCoeffs(1.0f, 0.0f, 2.0f, 0.0f);
    std::vector<float> x = {1.0f, 1.0f, 1.0f};
    f.processNoInterp(x.data(), 3);
    EXPECT_EQ(x, (std::vector<float>{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(f.stepsLeft, -1);
    EXPECT_TRUE(f.firstSegment);
    EXPECT_EQ(f.b0Ramp.value, 0.0f);
}

TEST(SmoothIIR, NaNInputSpoilsAtMostTwoSamples)
{
    for (int blockSize : {4, 7, 16}) {
        // Puts the NaN at each position of the middle block, so it meets both the leading single
        // samples and the groups: a block of 7 is three singles and one group.
        for (int at = 0; at < blockSize; ++at) {
            for (bool glide : {true, false}) {
                SmoothIIR f(3);
                f.setCoeffs(1.0f, -0.5f, 0.5f, 0.25f);
                std::vector<float> x = testing::whiteNoise(blockSize * 3, 3);
                x[blockSize + at] = std::nanf("");
                for (int b = 0; b < 3; ++b) {
                    if (glide)
                        f.process(x.data() + b * blockSize, blockSize);
                    else
                        f.processNoInterp(x.data() + b * blockSize, blockSize);
                }
                for (int i = 0; i < int(x.size()); ++i) {
                    // The NaN reaches its own output and, through b1·x[n−1], the next one;
                    // feedback through a1 would otherwise keep it alive for good. With block size
                    // 4 and at = 3, samples 7 and 8 are exempt, and 8 already belongs to the next
                    // block.
                    bool const mayBeNaN = i == blockSize + at || i == blockSize + at + 1;
                    if (!mayBeNaN) {
                        EXPECT_TRUE(std::isfinite(x[i])) << "block " << blockSize << " NaN at " << at << " sample " << i;
                    }
                }
                EXPECT_TRUE(std::isfinite(f.state));
            }
        }
    }
}

} // namespace
} // namespace DSP
} // namespace ZEV

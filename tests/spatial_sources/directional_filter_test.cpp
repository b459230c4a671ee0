/*
 * Checks DirectionalFilter against references worked out separately in double precision.
 * listenerAt builds a geometry, setFilterParams takes it in, and process then does the design and
 * applies a gain fade and the high shelves. The expected values come from kneeGain for the level
 * and shelfMagnitude for the tone colour, while toneLevel measures what the filter really
 * delivers. Several tests also read the filter's own fields, such as paramsChanged, targetGain and
 * previousGain, so those must stay reachable and keep their meaning between calls.
 */
#include "SourcesTestConstants.h"
#include "engine/core/Zv_QuatMath.h"
#include "engine/core/Zv_VmDSP.h"
#include "engine/spatial/Zv_DirectionalFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using namespace ZEV;

using SourcesTest::kPi;

// Puts the listener 3 units away in the x-z plane, with the angle counted from +z: 90 degrees
// gives (3, 0, 0). The forward vector keeps its default, so the angles hold only while that
// default points along +z. The cone is the full opening angle, which the filter halves.
DirectionalFilterParams listenerAt(float degreesOffAxis, float level, float cone)
{
    DirectionalFilterParams p;
    double const a = degreesOffAxis * kPi / 180.0;
    p.toListener = { float(3.0 * std::sin(a)), 0.0f, float(3.0 * std::cos(a)) };
    p.level = level;
    p.coneAngle = cone;
    return p;
}

// The knee law written out in double.
double kneeGain(double angle, double level, double halfCone)
{
    // Degrees past the cone edge as a fraction of 180. At 111 degrees with a half cone of 75.005,
    // x is about 0.2, and at level 1 the gain is 1 - 2.5 * 0.2 = 0.5.
    double const x = (std::fabs(angle) - halfCone) / 180.0;
    if (x < 0)
        return 1.0;
    // The floor is 1 at level 0 and sqrt(0.475), about 0.689, at level 0.5. Above a level of about
    // 0.952 the term under the root turns negative, and the inner max holds it at 0.
    double const floor = std::sqrt(std::max(0.0, (1 - level) * 1.05 - 0.05));
    return std::max(1 - 2.5 * std::pow(level, 1.5) * x, floor);
}

TEST(DirectionalFilter, GainLawWithKnee)
{
    DirectionalFilter f(48000.0f);
    for (float level : { 0.0f, 0.25f, 0.5f, 1.0f }) {
        f.setFilterParams(listenerAt(0.0f, level, 150.01f));
        for (float angle = -180.0f; angle <= 180.0f; angle += 7.5f)
            EXPECT_NEAR(f.stepDownFunctionWithKnee(angle), kneeGain(angle, level, 75.005), 1e-5) << level << " " << angle;
    }
    // The floor is reached about 63 degrees past the edge at level 0.5, 72 at level 1.
    f.setFilterParams(listenerAt(0.0f, 0.5f, 150.01f));
    // At level 0.5 the slope is 2.5 * 0.5^1.5 = 0.884, so the drop of 0.311 down to the floor
    // takes x = 0.352, or 63.3 degrees.
    EXPECT_NEAR(f.stepDownFunctionWithKnee(75.005f + 63.3f), std::sqrt(0.475), 2e-3);
    EXPECT_GT(f.stepDownFunctionWithKnee(75.005f + 60.0f), std::sqrt(0.475) + 0.01);
    f.setFilterParams(listenerAt(0.0f, 1.0f, 150.01f));
    // At level 1 the slope is 2.5, so the gain reaches 0 at x = 0.4, which is 72 degrees. Two
    // degrees earlier it is still about 0.028.
    EXPECT_NEAR(f.stepDownFunctionWithKnee(75.005f + 72.0f), 0.0, 1e-6);
    EXPECT_GT(f.stepDownFunctionWithKnee(75.005f + 70.0f), 0.02);
}

TEST(DirectionalFilter, ParametersAreClampedAndOnlyRealChangesMark)
{
    DirectionalFilter f(48000.0f);
    // A new filter starts out marked, so its first process call makes a design even if no
    // parameters were set.
    EXPECT_TRUE(f.paramsChanged);
    EXPECT_FALSE(f.enabled);
    std::vector<float> block(8, 1.0f);
    f.process(block.data(), block.data(), 8);
    EXPECT_FALSE(f.paramsChanged); // the design runs even while disabled

    struct Case {
        float cone, level;
        float halfCone, clampedLevel;
    };
    // The half cone is held between 0.1 and 180 degrees and the level between 0 and 1. A cone of
    // 0.3 shows that the lower limit applies to the half angle: 0.15 passes unchanged.
    for (Case c : { Case { 400, 2, 180, 1 }, Case { -10, -1, 0.1f, 0 }, Case { 0, 0.5f, 0.1f, 0.5f },
             Case { 0.3f, 0.7f, 0.15f, 0.7f }, Case { 90, 1, 45, 1 } }) {
        DirectionalFilterParams p = listenerAt(10.0f, c.level, c.cone);
        f.setFilterParams(p);
        EXPECT_TRUE(f.paramsChanged);
        EXPECT_FLOAT_EQ(f.halfConeAngle, c.halfCone) << c.cone;
        EXPECT_EQ(f.level, c.clampedLevel) << c.level;
        EXPECT_EQ(f.params.coneAngle, c.cone); // kept as it arrived
        f.process(block.data(), block.data(), 8);

        // Passing the same values again must not mark the filter, even when they lie out of range
        // and were clamped the first time.
        f.setFilterParams(p);
        EXPECT_FALSE(f.paramsChanged);
        // A new orientation alone leaves the mark down, whereas the frequency scale moves the
        // shelves and so raises it.
        p.orientation = { 0.0f, 1.0f, 0.0f, 0.0f };
        f.setFilterParams(p);
        EXPECT_FALSE(f.paramsChanged);
        p.frequencyScale = 2.0f;
        f.setFilterParams(p);
        EXPECT_TRUE(f.paramsChanged);
        // Clears the mark left by the frequency scale, so that the next case proves its own
        // change.
        f.process(block.data(), block.data(), 8);
    }
}

TEST(DirectionalFilter, ListenerBehindAtFullLevelFadesToSilenceInOneBlock)
{
    VmDSP dsp;
    DirectionalFilter f(48000.0f);
    f.enableFilter(true);
    // Straight behind is about 105 degrees past the edge, well beyond the 72 at which level 1
    // reaches silence.
    f.setFilterParams(listenerAt(180.0f, 1.0f, 150.01f));
    int const n = 512;
    std::vector<float> block(n);
    for (int b = 0; b < 3; ++b) {
        std::fill(block.begin(), block.end(), 1.0f);
        f.process(block.data(), block.data(), n);
        if (b == 0) {
            EXPECT_EQ(f.targetGain, 0.0f);
        }
        // After the fading block only the shelves' ring-out is left, and it dies within a block.
        int const silentFrom = b == 0 ? n : b == 1 ? 3 * n / 4 : 0;
        // Block 0 is still fading and has no samples checked here, block 1 is checked from sample
        // 384 on, and block 2 in full.
        for (int i = silentFrom; i < n; ++i)
            ASSERT_LT(std::fabs(block[i]), kSilenceThreshold) << b << " " << i;
    }
}

TEST(DirectionalFilter, UnattenuatedCasesLeaveTheSignal)
{
    // Level 0 at any angle, a full cone, a listener on the axis (whose cosine
    // rounds above 1 here) and a source at the listener position.
    ZvVector const axis { 0.1f, 1.85f, 0.05f };
    // Guards the test itself: the arc cosine of a value above 1 is NaN, and this axis exercises
    // that case only if rounding really pushes the cosine past 1.
    ASSERT_GT(dot(axis, axis) / (length(axis) * length(axis)), 1.0f);
    std::vector<DirectionalFilterParams> cases { listenerAt(180.0f, 0.0f, 150.01f), listenerAt(100.0f, 0.0f, 0.0f),
        listenerAt(180.0f, 1.0f, 400.0f), listenerAt(0.0f, 1.0f, 0.0f) };
    DirectionalFilterParams onAxis = listenerAt(0.0f, 1.0f, 0.0f);
    onAxis.forward = axis;
    onAxis.toListener = axis;
    cases.push_back(onAxis);
    // A zero vector has no direction and hence no angle. Both a zero toListener and, further down,
    // a zero forward must count as on the axis.
    DirectionalFilterParams atSource = onAxis;
    atSource.toListener = { 0.0f, 0.0f, 0.0f };
    cases.push_back(atSource);
    atSource.toListener = axis;
    atSource.forward = { 0.0f, 0.0f, 0.0f };
    cases.push_back(atSource);

    for (std::size_t k = 0; k < cases.size(); ++k) {
        // The higher rate brings in the second shelf, which must be just as neutral as the first.
        for (float rate : { 48000.0f, 96000.0f }) {
            DirectionalFilter f(rate);
            f.enableFilter(true);
            f.setFilterParams(cases[k]);
            std::vector<float> block(300);
            // The phase runs on from block to block, so a jump at a block edge would show as well.
            for (int blockIndex = 0; blockIndex < 3; ++blockIndex) {
                for (int i = 0; i < 300; ++i)
                    block[i] = float(std::sin(0.37 * (i + 300 * blockIndex)));
                f.process(block.data(), block.data(), 300);
                for (int i = 0; i < 300; ++i)
                    ASSERT_NEAR(block[i], std::sin(0.37 * (i + 300 * blockIndex)), 1e-5) << k << " " << rate;
            }
            EXPECT_EQ(f.targetGain, 1.0f) << k;
        }
    }
    // Just outside a zero cone the listener is attenuated.
    DirectionalFilter f(48000.0f);
    // One degree is 0.9 past the smallest half cone of 0.1, so the knee gain is 1 - 2.5 * 0.9 /
    // 180 = 0.9875, just under the bound below. The filter is not enabled here, yet targetGain is
    // still worked out.
    f.setFilterParams(listenerAt(1.0f, 1.0f, 0.0f));
    std::vector<float> block(8, 1.0f);
    f.process(block.data(), block.data(), 8);
    EXPECT_LT(f.targetGain, 0.99f);
}

// Cookbook high shelf magnitude at f, in double.
double shelfMagnitude(double rate, double f0, double q, double dB, double f)
{
    // A is the square root of the shelf's linear gain, hence the division by 40: a cut of -36 dB
    // gives 10^-0.9, about 0.126.
    double const A = std::pow(10.0, dB / 40), w0 = 2 * kPi * f0 / rate, c = std::cos(w0), s = std::sin(w0);
    double const alpha = s / (2 * q), r = 2 * std::sqrt(A) * alpha;
    double const b0 = A * ((A + 1) + (A - 1) * c + r), b1 = -2 * A * ((A - 1) + (A + 1) * c),
                 b2 = A * ((A + 1) + (A - 1) * c - r);
    double const a0 = (A + 1) - (A - 1) * c + r, a1 = 2 * ((A - 1) - (A + 1) * c), a2 = (A + 1) - (A - 1) * c - r;
    // Evaluates the transfer function on the unit circle at f. The coefficients need no division
    // by a0, as it cancels in the ratio.
    std::complex<double> const z1 = std::polar(1.0, -2 * kPi * f / rate), z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
}

// Steady-state level of a tone through the filter, from one DFT bin of the last block.
double toneLevel(DirectionalFilter& f, double rate, double tone, int n)
{
    std::vector<float> block(n);
    std::complex<double> bin;
    // The early blocks let the opening fade and the shelves' transients pass. The bin restarts
    // with each block, so the result rests on the twelfth.
    for (int b = 0; b < 12; ++b) {
        for (int i = 0; i < n; ++i)
            block[i] = float(std::sin(2 * kPi * tone * (i + b * n) / rate));
        f.process(block.data(), block.data(), n);
        bin = 0;
        for (int i = 0; i < n; ++i)
            bin += double(block[i]) * std::polar(1.0, -2 * kPi * tone * i / rate);
    }
    // A unit sine sums to a bin of magnitude n / 2, so this scaling returns 1 for an unchanged
    // tone.
    return 2 * std::abs(bin) / n;
}

TEST(DirectionalFilter, OutsideTheConeLevelAndShelvesFollowTheKnee)
{
    VmDSP dsp;
    struct Case {
        float rate, frequencyScale, angle, level;
        int blockLength;
        bool upperShelf;
    };
    // Blocks hold whole periods of every tone.
    for (Case c : { Case { 48000, 1, 111, 1, 480, false }, Case { 96000, 1, 111, 1, 960, true },
             Case { 48000, 2, 120, 0.5f, 480, true }, Case { 50000, 1, 130, 0.8f, 1000, false } }) {
        double const g = kneeGain(c.angle, std::min(1.0f, c.level), 75.005);
        // At 111 degrees and level 1, g is about 0.5, which gives a cut of -36 dB and a q of 0.35.
        double const cut = -72 * (1 - g), q = 0.6 * (1 - g) + 0.05;
        double const f0 = 2000.0 / c.frequencyScale;
        for (double tone : { 500.0, 5000.0, 15000.0, c.rate / 3.2 }) {
            DirectionalFilter f(c.rate);
            f.enableFilter(true);
            DirectionalFilterParams p = listenerAt(c.angle, c.level, 150.01f);
            p.frequencyScale = c.frequencyScale;
            f.setFilterParams(p);
            // The level applied is the knee gain squared: g = 0.5 leaves a quarter of the
            // amplitude even before the shelf.
            double expected = g * g * shelfMagnitude(c.rate, f0, q, cut, tone);
            // The second shelf sits ten times higher. At 20 kHz it is left out at rates of 48 and
            // 50 kHz but present at 96 kHz; a frequency scale of 2 lowers it to 10 kHz, which
            // brings it in at 48 kHz too.
            if (c.upperShelf)
                expected *= shelfMagnitude(c.rate, f0 * 10, std::max(0.01, q - 0.05), cut, tone);
            double const measured = toneLevel(f, c.rate, tone, c.blockLength);
            EXPECT_NEAR(measured, expected, 0.01 * expected + 1e-6) << c.rate << " " << c.frequencyScale << " " << tone;
        }
    }
}

TEST(DirectionalFilter, DisabledFilterLeavesTheBlockAndResumesFromItsLastGain)
{
    DirectionalFilter f(48000.0f);
    f.setFilterParams(listenerAt(180.0f, 1.0f, 150.01f));
    std::vector<float> block(64, 1.0f);
    f.process(block.data(), block.data(), 64);
    for (float v : block)
        EXPECT_EQ(v, 1.0f);
    // The block went out at gain 1 although the parameters ask for 0. Remembering the gain really
    // heard lets a later enable fade instead of jump.
    EXPECT_EQ(f.previousGain, 1.0f);

    // Enabled, it fades from the last gain (1) to the new target (0) into a
    // 2 kHz shelf cut by 72 dB with q 0.65.
    f.enableFilter(true);
    f.process(block.data(), block.data(), 0); // an empty block keeps the fade for the next one
    std::vector<float> expected(64);
    // This ramp stops one step short: the last sample has gain 1/64, and the target itself belongs
    // to the next block.
    for (int i = 0; i < 64; ++i)
        expected[i] = 1.0f - i / 64.0f;
    Biquad reference(48000.0f, Biquad::BiquadType::HighShelf);
    reference.setFilterParams(2000.0f, 0.65f, -72.0f);
    // The fade comes before the shelf. Swapping the two would give different samples, since a
    // changing gain does not commute with a filter that has memory.
    reference.process(expected.data(), expected.data(), 64);
    f.process(block.data(), block.data(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(block[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(f.previousGain, 0.0f);
}

} // namespace

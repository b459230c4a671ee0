/*
 * Checks how DistanceAttenuation turns a distance into a gain and how that gain reaches the
 * samples. The mode and rolloff parameters are set first, calculateDistanceRolloff then derives
 * the distance gain, and process multiplies it, or the custom gain, by the master gain, ramping
 * over one block whenever the result changes. Closed-form values cover the laws with their limits
 * and odd inputs, and blocks of ones make the applied gain readable straight from the output.
 */
#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_DistanceAttenuation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace ZEV;

float const kNaN = std::numeric_limits<float>::quiet_NaN();

// Mode and parameters have to be in place before the calculation, because setting them does not
// refresh the gain.
float distanceGain(AttenMode mode, RolloffParams params, float distance)
{
    DistanceAttenuation a(16);
    a.setAttenuationMode(mode);
    a.setRolloffParams(params);
    a.calculateDistanceRolloff(distance);
    // The first comparison is true only for NaN, which could not equal the stored copy anyway. Any
    // other distance is kept unclamped even when the law limits it.
    EXPECT_TRUE(distance != distance || a.distance == distance); // stored as passed
    return a.getDistanceGain();
}

TEST(DistanceAttenuation, LawsAgainstTheirClosedForms)
{
    // The values are minimum distance, maximum distance, rolloff factor and whether to mute from
    // the maximum on.
    RolloffParams const defaults { 1.0f, 1000.0f, 1.0f, false };
    RolloffParams const muted { 1.0f, 1000.0f, 1.0f, true };
    RolloffParams const linear { 1.0f, 10.0f, 1.0f, false };
    RolloffParams const square { 2.0f, 100.0f, 2.0f, false };
    // A factor of zero, a negative one or NaN acts as 0.01, so the gain at distance 2 is 2^-0.01,
    // about 0.993.
    RolloffParams const noFactor { 1.0f, 1000.0f, 0.0f, false };
    // With the limits swapped, the minimum is tested first: 30 lies below 50 and gives 1 even when
    // muted. At 80 the distance is held at 10, and 50 / 10 = 5 is cut back to 1.
    RolloffParams const minAboveMax { 50.0f, 10.0f, 1.0f, false };
    RolloffParams const minAboveMaxMuted { 50.0f, 10.0f, 1.0f, true };
    struct Case {
        AttenMode mode;
        RolloffParams params;
        float distance;
        double expected;
    };
    auto const inverse = AttenMode::InverseDistance;
    // The inverse law is (min / d)^factor, so minimum 2, factor 2 and distance 10 give 0.2^2 =
    // 0.04. Muting starts at the maximum itself, while 999 still gets 1/999. The linear law is 1 -
    // d / max past the minimum, hence 0.85 at 1.5 of 10. A NaN distance and mode values outside
    // the enum give full gain.
    for (Case c : {
             Case { inverse, defaults, 2.0f, 0.5 },
             Case { inverse, defaults, 0.5f, 1.0 },
             Case { inverse, defaults, 1.0f, 1.0 },
             Case { inverse, defaults, 1000.0f, 0.001 },
             Case { inverse, defaults, 5000.0f, 0.001 }, // held at the maximum
             Case { inverse, muted, 999.0f, 1.0 / 999 },
             Case { inverse, muted, 1000.0f, 0.0 },
             Case { inverse, muted, 5000.0f, 0.0 },
             Case { inverse, square, 10.0f, 0.04 },
             Case { inverse, square, 200.0f, 0.0004 },
             Case { inverse, noFactor, 2.0f, std::pow(2.0, -0.01) },
             Case { inverse, { 1.0f, 1000.0f, -3.0f, false }, 2.0f, std::pow(2.0, -0.01) },
             Case { inverse, { 1.0f, 1000.0f, kNaN, false }, 2.0f, std::pow(2.0, -0.01) },
             Case { inverse, minAboveMax, 30.0f, 1.0 },
             Case { inverse, minAboveMax, 80.0f, 1.0 }, // clamped to 1
             Case { inverse, minAboveMaxMuted, 30.0f, 1.0 },
             Case { inverse, minAboveMaxMuted, 80.0f, 0.0 },
             Case { inverse, defaults, 0.0f, 1.0 },
             Case { inverse, defaults, -5.0f, 1.0 },
             Case { inverse, defaults, kNaN, 1.0 },
             Case { AttenMode::Linear, linear, 1.0f, 1.0 },
             Case { AttenMode::Linear, linear, 1.0001f, 1.0 - 1.0001 / 10 }, // steps down at min
             Case { AttenMode::Linear, linear, 1.5f, 0.85 },
             Case { AttenMode::Linear, linear, 9.0f, 0.1 },
             Case { AttenMode::Linear, linear, 10.0f, 0.0 },
             Case { AttenMode::Linear, linear, 50.0f, 0.0 }, // silent beyond max even unmuted
             Case { AttenMode::Linear, linear, kNaN, 1.0 },
             Case { AttenMode::None, defaults, 500.0f, 1.0 },
             Case { AttenMode::Custom, defaults, 500.0f, 1.0 },
             Case { AttenMode(7), defaults, 500.0f, 1.0 },
             Case { AttenMode(-1), linear, 50.0f, 1.0 },
         }) {
        EXPECT_NEAR(distanceGain(c.mode, c.params, c.distance), c.expected, 1e-6)
            << int(c.mode) << " min " << c.params.minDistance << " max " << c.params.maxDistance << " factor "
            << c.params.rolloffFactor << " d " << c.distance;
    }
}

TEST(DistanceAttenuation, NewParametersCountFromTheNextCalculation)
{
    DistanceAttenuation a(16);
    EXPECT_EQ(a.getDistanceGain(), 1.0f);
    EXPECT_FALSE(a.getIsMaxMuted());
    a.calculateDistanceRolloff(4.0f);
    EXPECT_FLOAT_EQ(a.getDistanceGain(), 0.25f);
    // The mute flag reads back at once, but the gain stays at 1/4 until the next calculation makes
    // it 2/4.
    a.setRolloffParams({ 2.0f, 1000.0f, 1.0f, true });
    EXPECT_TRUE(a.getIsMaxMuted());
    EXPECT_FLOAT_EQ(a.getDistanceGain(), 0.25f);
    a.calculateDistanceRolloff(4.0f);
    EXPECT_FLOAT_EQ(a.getDistanceGain(), 0.5f);

    a.setAttenuationMode(AttenMode::None);
    EXPECT_FLOAT_EQ(a.getDistanceGain(), 0.5f);
    a.calculateDistanceRolloff(4.0f);
    EXPECT_EQ(a.getDistanceGain(), 1.0f);
}

// Two blocks of ones: the second carries the steady block gain.
float steadyBlockGain(DistanceAttenuation& a)
{
    // The first block may still ramp from the previous gain. It is refilled before the second
    // because process works in place and would otherwise apply the gain twice.
    std::vector<float> block(16, 1.0f);
    a.process(block.data(), block.data(), 16);
    std::fill(block.begin(), block.end(), 1.0f);
    a.process(block.data(), block.data(), 16);
    for (float v : block)
        EXPECT_EQ(v, block[0]);
    return block[0];
}

TEST(DistanceAttenuation, BlockGainByMode)
{
    DistanceAttenuation a(16);
    a.setRolloffParams({ 1.0f, 1000.0f, 1.0f, false });
    a.calculateDistanceRolloff(8.0f);
    a.setGain(2.0f);
    EXPECT_FLOAT_EQ(steadyBlockGain(a), 0.25f); // master times distance gain

    a.setAttenuationMode(AttenMode::Custom);
    // The custom gain takes the place of the distance gain but is still multiplied by the master
    // gain of 2. It counts from the next block without a new distance calculation.
    a.setCustomRolloffGain(0.25f);
    EXPECT_FLOAT_EQ(steadyBlockGain(a), 0.5f); // whatever the distance
    a.calculateDistanceRolloff(100.0f);
    EXPECT_FLOAT_EQ(steadyBlockGain(a), 0.5f);
    a.setCustomRolloffGain(4.0f); // no upper limit
    EXPECT_FLOAT_EQ(steadyBlockGain(a), 8.0f);
    // Negative values, zero and NaN all end as exactly 0, so a bad custom gain silences the source
    // rather than flipping its sign or spreading NaN.
    for (float bad : { -1.0f, 0.0f, kNaN }) {
        a.setCustomRolloffGain(bad);
        EXPECT_EQ(a.customRolloffGain, 0.0f) << bad;
        EXPECT_EQ(steadyBlockGain(a), 0.0f) << bad;
    }

    // Changing the mode updates both flags straight away, so the custom gain of 0 just set no
    // longer mutes the block.
    a.setAttenuationMode(AttenMode::None);
    EXPECT_FALSE(a.useCustomGain);
    EXPECT_TRUE(a.noAttenuation);
    EXPECT_FLOAT_EQ(steadyBlockGain(a), 2.0f); // the master gain alone

    a.setAttenuationMode(AttenMode::Linear);
    EXPECT_FALSE(a.useCustomGain);
    EXPECT_FALSE(a.noAttenuation);
    a.setGain(-1.0f); // master gain is not clamped
    // Half the minimum distance gives a distance gain of 1, leaving the master gain's sign plain
    // to see.
    a.calculateDistanceRolloff(0.5f);
    EXPECT_FLOAT_EQ(steadyBlockGain(a), -1.0f);
}

TEST(DistanceAttenuation, GainChangeRampsOverOneBlockInPlace)
{
    DistanceAttenuation a(4);
    float block[4] = { 1, 1, 1, 1 };
    a.process(block, block, 4);
    for (float v : block)
        EXPECT_EQ(v, 1.0f); // a new object starts at gain 1
    a.calculateDistanceRolloff(2.0f);
    std::fill(block, block + 4, 1.0f);
    float out[4];
    a.process(block, out, 4);
    // The ramp from 1 to 0.5 takes three steps of 1/6, so the fourth sample already has the target
    // gain. A ramp divided by the block length would end at 0.625 instead.
    float const expected[4] = { 1.0f, 0.8333333f, 0.6666667f, 0.5f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
}

TEST(DistanceAttenuation, BadBlockSizeThrowsTheBufferSizeError)
{
    // Zero and negative sizes are refused in the constructor; 1 is the smallest size accepted.
    EXPECT_THROW(DistanceAttenuation(0), BufferSizeException);
    EXPECT_THROW(DistanceAttenuation(-4), BufferSizeException);
    EXPECT_NO_THROW(DistanceAttenuation(1));
}

} // namespace

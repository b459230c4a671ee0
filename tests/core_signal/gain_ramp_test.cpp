/*
 * Checks a gain stage that fades over one block when its gain has changed. setGain stores the new
 * value, and the next non-empty process call ramps from the old gain to it and then holds it.
 * processGains applies a ramp between two given gains without touching that stored state. Blocks
 * of ones make the output equal to the gain.
 */
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_GainRamp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

std::vector<float> ones(int n) { return std::vector<float>(n, 1.0f); }

std::vector<float> run(GainRamp& ramp, std::vector<float> block)
{
    ramp.process(block.data(), block.data(), int(block.size()));
    return block;
}

void expectValues(std::vector<float> const& got, std::vector<float> const& expected)
{
    // A size mismatch leaves this helper at once, before the loop could index past the end of
    // expected.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6f) << "sample " << i;
}

TEST(GainRamp, FirstBlockPlaysAtUnityWithoutFade)
{
    GainRamp ramp(8);
    std::vector<float> const in = {0.5f, -1.0f, 2.0f, 3.0f, -4.0f};
    EXPECT_EQ(run(ramp, in), in);
}

TEST(GainRamp, FadesLinearlyOverTheBlockAfterAChange)
{
    GainRamp ramp(8);
    ramp.setGain(0.5f);
    // Both ends are reached inside the block, so the step is (0.5 - 1) / (4 - 1) = -1/6.
    expectValues(run(ramp, ones(4)), {1.0f, 0.8333333f, 0.6666667f, 0.5f});
    expectValues(run(ramp, ones(4)), {0.5f, 0.5f, 0.5f, 0.5f});

    GainRamp single(8);
    single.setGain(0.5f);
    // One sample cannot hold both ends, so it gets their mean, (1 + 0.5) / 2.
    expectValues(run(single, ones(1)), {0.75f});
}

TEST(GainRamp, OnlyTheLastChangeCountsAndAnUnchangedGainDoesNotFade)
{
    GainRamp ramp(8);
    ramp.setGain(0.25f);
    ramp.setGain(2.0f);
    // The ramp starts from 1, the gain last played; 0.25 was replaced before a block used it.
    expectValues(run(ramp, ones(3)), {1.0f, 1.5f, 2.0f});
    ramp.setGain(2.0f);
    expectValues(run(ramp, ones(3)), {2.0f, 2.0f, 2.0f});
}

TEST(GainRamp, EmptyBlockKeepsTheChangePending)
{
    GainRamp ramp(8);
    ramp.setGain(0.5f);
    std::vector<float> none;
    ramp.process(none.data(), none.data(), 0);
    // The fade still starts at 1: a block of 0 samples must not mark the change as done.
    expectValues(run(ramp, ones(4)), {1.0f, 0.8333333f, 0.6666667f, 0.5f});
}

TEST(GainRamp, SeparateOutputMatchesInPlace)
{
    GainRamp inPlace(64), separate(64);
    inPlace.setGain(-0.3f);
    separate.setGain(-0.3f);
    std::vector<float> in(61);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(i) * 0.01f - 0.2f;
    std::vector<float> out(in.size());
    separate.process(in.data(), out.data(), int(in.size()));
    EXPECT_EQ(run(inPlace, in), out);
}

TEST(GainRamp, ExplicitGainsLeaveTheStoredOnesAlone)
{
    GainRamp ramp(8);
    ramp.setGain(0.5f);
    std::vector<float> const in = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    std::vector<float> out(in.size());
    ramp.processGains(1.0f, 1.0f, in.data(), out.data(), int(in.size()));
    EXPECT_EQ(out, in);
    ramp.processGains(0.0f, 1.0f, in.data(), out.data(), 5);
    // The gains are 0, 0.25, 0.5, 0.75 and 1, so the third sample is 0.3 * 0.5 = 0.15.
    expectValues(out, {0.0f, 0.05f, 0.15f, 0.3f, 0.5f});
    EXPECT_EQ(ramp.gain, 0.5f);
    // setGain changed gain alone; the other two stay at 1 because process has not run.
    EXPECT_EQ(ramp.previousGain, 1.0f);
    EXPECT_EQ(ramp.currentGain, 1.0f);
}

TEST(GainRamp, RefusesAnEmptyBuffer)
{
    for (int size : {0, -3}) {
        try {
            GainRamp ramp(size);
            FAIL() << "size " << size << " was accepted";
        } catch (BufferSizeException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad buffer size. Line: 607 at: GainRamp");
        }
    }
}

} // namespace
} // namespace DSP
} // namespace ZEV

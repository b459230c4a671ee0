/*
 * Checks an in-place delay line with a fixed capacity. The constructor turns the longest time into
 * samples, setDelayTime picks a delay within that limit, and process carries its history from
 * block to block, so the split into blocks must not show in the output.
 */
#include "engine/core/Zv_Delay.h"
#include "test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

std::vector<float> runBlocks(Delay& delay, std::vector<float> x, int blockSize)
{
    // The last block may be short: 2000 samples in blocks of 37 leave 2.
    for (size_t pos = 0; pos < x.size(); pos += blockSize)
        delay.process(x.data() + pos, int(std::min<size_t>(blockSize, x.size() - pos)));
    return x;
}

TEST(Delay, DelaysByWholeSamples)
{
    Delay delay(48000, 0.01f);
    EXPECT_EQ(delay.maxDelay, 480);
    delay.setDelayTime(0.001f);
    EXPECT_EQ(delay.delaySamples, 48);
    std::vector<float> const x = testing::whiteNoise(2000, 3);
    std::vector<float> const y = runBlocks(delay, x, 37);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(y[i], i < 48 ? 0.0f : x[i - 48]) << i;
    EXPECT_EQ(delay.counter, 2000u);
}

TEST(Delay, OutOfRangeDelaysAreClamped)
{
    Delay delay(1000, 0.0105f);
    // 1000 * 0.0105 is 10.5 samples, and the capacity becomes 11. A requested delay of 0.5
    // samples, below, becomes 0.
    EXPECT_EQ(delay.maxDelay, 11);
    std::vector<float> const x = testing::whiteNoise(100, 4);
    EXPECT_EQ(runBlocks(delay, x, 8), x) << "no delay before setDelayTime";

    struct Case {
        float seconds;
        int samples;
    };
    // Clamped while still floats: huge and infinite times do not convert.
    for (Case c : {Case{-1.0f, 0}, Case{std::nanf(""), 0}, Case{0.0005f, 0}, Case{0.005f, 5}, Case{1.0f, 11},
                   Case{1e30f, 11}, Case{INFINITY, 11}}) {
        delay.setDelayTime(c.seconds);
        EXPECT_EQ(delay.delaySamples, c.samples) << c.seconds;
    }

    EXPECT_EQ(Delay(48000, std::nanf("")).maxDelay, 0);
    EXPECT_EQ(Delay(48000, -1.0f).maxDelay, 0);
    Delay none(48000, 0.0f);
    none.setDelayTime(1.0f);
    // With a capacity of 0 a request for one second is clamped to 0, and the input passes
    // unchanged.
    EXPECT_EQ(runBlocks(none, x, 8), x);
}

} // namespace
} // namespace DSP
} // namespace ZEV

/*
 * Tests the polyphase upsampler by its impulse response, then the true-peak meter, whose readings
 * carry the same centre-tap gain. The meter reports the largest upsampled magnitude twice: over a
 * sliding window counted in blocks, and over all time until reset. Block sizes and rates matter
 * here, because they set the window's length and the upsampling ratio.
 */
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_PeakMeter.h"
#include "engine/core/Zv_Upsampler.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace ZEV;

TEST(Upsampler, BypassCopiesAndImpulseGivesTheTaps)
{
    Upsampler copy(1, 64);
    std::vector<float> in = ZEVTest::noise(0.3, 64.0 / 48000, 48000, 1), out(64);
    copy.process(out.data(), in.data(), 64);
    EXPECT_EQ(out, in);

    for (int ratio : { 2, 4 }) {
        Upsampler up(ratio, 64);
        EXPECT_EQ(up.getSampleDelay(), 20);
        std::vector<float> impulse(64, 0.0f), y(std::size_t(ratio * 64));
        // An impulse at input 0 makes output k equal to tap k. The 41 taps are centred on 20, the
        // delay in output samples.
        impulse[0] = 1.0f;
        up.process(y.data(), impulse.data(), 64);
        EXPECT_NEAR(y[20], ratio == 4 ? 1.0001f : 1.0f, 1e-6f);
        for (int k = 0; k <= 20; ++k)
            EXPECT_EQ(y[std::size_t(k)], y[std::size_t(40 - k)]) << "symmetric tap " << k;
        for (std::size_t k = 41; k < y.size(); ++k)
            EXPECT_EQ(y[k], 0.0f);
        // Each polyphase branch passes DC at unity gain.
        for (int phase = 0; phase < ratio; ++phase) {
            double sum = 0;
            // An output at this phase meets every ratio-th tap: for ratio 4 and phase 0 those are
            // taps 0, 4 and so on up to 40. The tolerance leaves room for the 1.0001 in the
            // centre.
            for (int k = phase; k < 41; k += ratio)
                sum += y[std::size_t(k)];
            EXPECT_NEAR(sum, 1.0, 1.5e-4) << ratio << " " << phase;
        }
    }
    for (int bad : { 0, 3, 6, -1 }) {
        // Caught by hand because the message is checked too; FAIL is reached only if the
        // constructor accepts the ratio.
        try {
            Upsampler u(bad, 64);
            FAIL() << bad;
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "Unsupported upsample ratio");
        }
    }
}

TEST(PeakMeter, SeesCrestsBetweenSamples)
{
    // 12 kHz at 48 kHz with a 45° phase: every sample is ±0.707, the crests fall between them.
    auto const x = ZEVTest::sine(12000, 1.0, 0.1, 48000, ZEVTest::kPi / 4);
    float largestSample = 0;
    for (float v : x)
        largestSample = std::max(largestSample, std::fabs(v));
    EXPECT_NEAR(largestSample, 0.7071f, 1e-3f);

    PeakMeter meter(48000, 512);
    EXPECT_EQ(meter.getRatio(), 4);
    // 0.2 s at 48 kHz make 9600 / 512 = 18.75 blocks, cut to 18.
    EXPECT_EQ(meter.getHistoryLength(), 18);
    for (std::size_t pos = 0; pos + 512 <= x.size(); pos += 512)
        meter.process(x.data() + pos, 512);
    // Samples fall at 45° and 135°. Four times upsampling goes in steps of 22.5°, so one point
    // lands on the crest at 90°.
    EXPECT_NEAR(meter.getTruePeakLinear(), 1.0f, 0.03f);
}

TEST(PeakMeter, WindowForgetsAfterEighteenBlocksAllTimeUntilReset)
{
    PeakMeter meter(48000, 512);
    std::vector<float> loud(512, 0.0f), quiet(512, 0.0f);
    loud[100] = 0.5f;
    meter.process(loud.data(), 512);
    EXPECT_NEAR(meter.getTruePeakLinear(), 0.5f * 1.0001f, 1e-5f);
    // The loud block counts as the first of 18: it is still held after 17 quiet ones, and the next
    // pushes it out.
    for (int i = 0; i < 17; ++i)
        meter.process(quiet.data(), 512);
    EXPECT_GT(meter.getTruePeakLinear(), 0.0f);
    meter.process(quiet.data(), 512);
    EXPECT_EQ(meter.getTruePeakLinear(), 0.0f);
    EXPECT_NEAR(meter.getAllTimeTruePeakLinear(), 0.5f * 1.0001f, 1e-5f);
    meter.reset();
    EXPECT_EQ(meter.getAllTimeTruePeakLinear(), 0.0f);
    meter.process(quiet.data(), 0); // an empty block changes nothing
    EXPECT_EQ(meter.getTruePeakLinear(), 0.0f);
}

TEST(PeakMeter, RefusesRatesItCannotUpsample)
{
    // The accepted rates fit a ratio of 192000 / rate. 64 kHz would need 3 and 32 kHz would need
    // 6, both refused by Upsampler, and 384 kHz falls below 1.
    EXPECT_THROW(PeakMeter(64000, 512), std::runtime_error);
    EXPECT_THROW(PeakMeter(32000, 512), std::runtime_error);
    EXPECT_THROW(PeakMeter(384000, 512), std::runtime_error);
    EXPECT_THROW(PeakMeter(0, 512), SampleRateException);
    EXPECT_THROW(PeakMeter(-48000, 512), SampleRateException);
    // NaN compares false with any number, so a plain check for a rate below 1 would let it
    // through.
    EXPECT_THROW(PeakMeter(std::nanf(""), 512), SampleRateException);
    EXPECT_EQ(PeakMeter(96000, 512).getRatio(), 2);
    EXPECT_EQ(PeakMeter(192000, 512).getRatio(), 1);
}

} // namespace

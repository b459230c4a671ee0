/*
 * Tests a meter that takes an ambisonics mix plus an optional headlocked stereo stem and reports
 * loudness and peak for the two together. Mix holds the channels, planeWave fills them for one
 * direction, and run hands them over block by block. The stem for a block has to go in before
 * process is called for that block, since it is metered with the mix that follows. Expected values
 * come from simple level arithmetic, from libebur128 or from comparing directions with each other.
 */
#include "engine/core/Zv_AmbiCoefGenerator.h"
#include "engine/core/Zv_AmbiMeterImpl.h"
#include "engine/core/Zv_Exceptions.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

using namespace ZEV;

using ZEVTest::kBlock;
using ZEVTest::kRate;

// A mix of numChannels channels with `signal` encoded at gains[c].
struct Mix {
    // Every channel starts silent and has the same length, so a test writes just the channels it
    // needs.
    Mix(int numChannels, std::size_t frames)
        : data(std::size_t(numChannels), std::vector<float>(frames, 0.0f))
    {
    }
    // Indexed by channel, then by frame.
    std::vector<std::vector<float>> data;
};

// Plays the whole mix through the meter in blocks of kBlock, the last one possibly shorter. The
// mix needs at least one channel, because the length is taken from channel 0, and a stem must be
// at least as long as the mix. The casts are there because AudioBufferList is given pointers to
// non-const samples.
void run(AmbiMeterImpl& meter, Mix const& mix, std::vector<float> const* stem = nullptr)
{
    std::size_t const frames = mix.data[0].size();
    std::vector<float*> pointers(mix.data.size());
    for (std::size_t pos = 0; pos < frames; pos += kBlock) {
        int const n = int(std::min<std::size_t>(kBlock, frames - pos));
        for (std::size_t c = 0; c < mix.data.size(); ++c)
            pointers[c] = const_cast<float*>(mix.data[c].data()) + pos;
        if (stem) {
            // The mono stem serves as left and right, so its two channels add up to twice the
            // power of one.
            float* pair[2] = { const_cast<float*>(stem->data()) + pos, const_cast<float*>(stem->data()) + pos };
            AudioBufferList stereo(pair, n, 2);
            meter.copyInHeadlockedBuffer(stereo, n);
        }
        AudioBufferList in(pointers.data(), n, int(pointers.size()));
        meter.process(in, n);
    }
}

Mix planeWave(AmbisonicsFormat format, std::vector<float> const& signal, float azimuth, float elevation)
{
    AMBI::AmbiCoefGenerator gen(format);
    // The second angle is counted from the zenith, not from the horizon: elevation 0 becomes π/2,
    // and straight up becomes 0.
    gen.setThetaPhi(azimuth, float(ZEVTest::kPi / 2) - elevation);
    Mix mix(gen.getNumberOfHarmonics(), signal.size());
    // The direction is fixed, so each channel is the same signal times one constant gain.
    for (int c = 0; c < gen.getNumberOfHarmonics(); ++c)
        for (std::size_t i = 0; i < signal.size(); ++i)
            mix.data[std::size_t(c)][i] = gen.getGains()[c] * signal[i];
    return mix;
}

TEST(AmbiMeter, SilenceReadsMinusInfinity)
{
    AmbiMeterImpl meter(kRate, kBlock, AmbisonicsFormat::AmbiX2nd);
    // Second order has (2 + 1)² = 9 channels; kRate frames make one second.
    run(meter, Mix(9, kRate));
    for (float v : { meter.getMomentaryLoudness(), meter.getShortTermLoudness(), meter.getIntegratedLoudness(),
             meter.getPeakValue(), meter.getAllTimePeakValue() })
        EXPECT_TRUE(std::isinf(v) && v < 0) << v;
}

TEST(AmbiMeter, WeightedWAndHeadlockedStem)
{
    auto const tone = ZEVTest::sine(997, 1.0, 1.0, kRate);
    AmbiMeterImpl wOnly(kRate, kBlock, AmbisonicsFormat::AmbiX2nd);
    Mix mix(9, tone.size());
    mix.data[0] = tone;
    run(wOnly, mix);
    // Channel 0 is metered with a weight of 1.0220513, which adds about 0.19 dB to the sine's
    // -3.01 and gives about -2.82.
    EXPECT_NEAR(wOnly.getMomentaryLoudness(), -3.01 + 20 * std::log10(1.0220513), 0.02);

    AmbiMeterImpl stemOnly(kRate, kBlock, AmbisonicsFormat::AmbiX2nd);
    run(stemOnly, Mix(9, tone.size()), &tone);
    // The full-scale tone in both stem channels gives -3.01 + 3.01 = 0 LUFS, so the stem carries
    // no extra weight.
    EXPECT_NEAR(stemOnly.getMomentaryLoudness(), 0.0, 0.02);
    float const whileStem = stemOnly.getMomentaryLoudness();

    // When the stem stops, its contribution decays instead of freezing.
    run(stemOnly, Mix(9, kRate / 2));
    EXPECT_LT(stemOnly.getMomentaryLoudness(), whileStem - 60.0f);
    EXPECT_TRUE(std::isinf(stemOnly.getPeakValue()));
}

TEST(AmbiMeter, PlaneWaveReadsTheSameFromEveryDirection)
{
    // 3.2 s fill the 3 s short-term window. All directions use the same noise, so a difference can
    // come only from the gains.
    auto const noise = ZEVTest::noise(0.1, 3.2, kRate, 3);
    double reference = 0;
    bool first = true;
    for (float az : { 0.0f, 0.7f, 1.57f, 2.9f, -2.2f })
        for (float el : { -1.2f, 0.0f, 0.5f, 1.4f }) {
            // Each direction gets a new meter, and the first one sets the reference. The squared
            // gains of the spherical harmonics within one order add up to the same for every
            // direction, so the summed power stays constant as long as the channels of an order
            // are weighted alike.
            AmbiMeterImpl meter(kRate, kBlock, AmbisonicsFormat::AmbiX3rd);
            run(meter, planeWave(AmbisonicsFormat::AmbiX3rd, noise, az, el));
            if (first)
                reference = meter.getShortTermLoudness();
            first = false;
            EXPECT_NEAR(meter.getShortTermLoudness(), reference, 0.01) << az << " " << el;
        }
}

TEST(AmbiMeter, ImpulsePeakEstimateAndItsWindow)
{
    AmbiMeterImpl meter(kRate, kBlock, AmbisonicsFormat::AmbiX2nd);
    Mix mix(9, kBlock);
    // Frame 100 is far enough from the block's end for the whole upsampled response to fall into
    // this block.
    mix.data[0][100] = 1.0f;
    run(meter, mix);
    // The unit impulse on channel 0 is scaled by 0.64134264 and then by 1.0001, the upsampler's
    // centre tap at ratio 4. That makes about 0.6414, or -3.86 dB.
    float const expected = 0.64134264f * 1.0001f;
    EXPECT_NEAR(meter.getPeakValue(), 20 * std::log10(expected), 1e-3);
    EXPECT_NEAR(meter.getAllTimePeakValue(), 20 * std::log10(expected), 1e-3);
    // Held for (int)(48000 · 0.2 / 480) = 20 blocks.
    Mix quiet(9, kBlock);
    // The impulse's own block is the first of the 20, so it is still held after 19 quiet ones and
    // leaves with the twentieth.
    for (int i = 0; i < 19; ++i)
        run(meter, quiet);
    EXPECT_NEAR(meter.getPeakValue(), 20 * std::log10(expected), 1e-3);
    run(meter, quiet);
    EXPECT_TRUE(std::isinf(meter.getPeakValue()));
    meter.resetAllTimePeakValue();
    EXPECT_TRUE(std::isinf(meter.getAllTimePeakValue()));
}

TEST(AmbiMeter, OnlyTheLastHandedInStemIsMetered)
{
    AmbiMeterImpl meter(kRate, kBlock, AmbisonicsFormat::AmbiX2nd);
    std::vector<float> loud(kBlock, 0.0f), quiet(kBlock, 0.0f);
    loud[10] = 1.0f;
    float* loudPair[2] = { loud.data(), loud.data() };
    float* quietPair[2] = { quiet.data(), quiet.data() };
    AudioBufferList a(loudPair, kBlock, 2), b(quietPair, kBlock, 2);
    // Both stems arrive before a single process call. The second has to replace the first: if they
    // were summed or queued, the impulse in the first would show as a finite peak.
    meter.copyInHeadlockedBuffer(a, kBlock);
    meter.copyInHeadlockedBuffer(b, kBlock);
    Mix mix(9, kBlock);
    run(meter, mix);
    EXPECT_TRUE(std::isinf(meter.getPeakValue()));
}

TEST(AmbiMeter, IntegratedLoudnessOfWAloneAgreesWithLibebur128)
{
    std::vector<float> w = ZEVTest::noise(0.05, 5, kRate, 9);
    ZEVTest::append(w, ZEVTest::sine(440, 0.3, 5, kRate));
    AmbiMeterImpl meter(kRate, kBlock, AmbisonicsFormat::AmbiX2nd);
    Mix mix(9, w.size());
    mix.data[0] = w;
    run(meter, mix);

    ebur128_state* st = ebur128_init(1, kRate, EBUR128_MODE_I);
    ebur128_add_frames_float(st, w.data(), w.size());
    double integrated = 0;
    ebur128_loudness_global(st, &integrated);
    ebur128_destroy(&st);
    // The reference hears the bare signal, so the weight on channel 0 is added to its result,
    // about 0.19 dB.
    EXPECT_NEAR(meter.getIntegratedLoudness(), integrated + 20 * std::log10(1.0220513), 0.1);
}

TEST(AmbiMeter, FormatsWithFewChannelsAndHybridInput)
{
    auto const tone = ZEVTest::sine(997, 0.5, 0.5, kRate);
    for (auto format : { AmbisonicsFormat::AmbiX1st, AmbisonicsFormat::ZevFirstOrder, AmbisonicsFormat::AmbiX8Channel,
             AmbisonicsFormat::None }) {
        AmbiMeterImpl meter(kRate, kBlock, format);
        // At least one channel is made even where the format reports none, because the tone is
        // written to channel 0.
        Mix mix(std::max(AMBI::getNumChannels(format), 1), tone.size());
        mix.data[0] = tone;
        run(meter, mix);
        EXPECT_TRUE(std::isinf(meter.getMomentaryLoudness())); // loudness weight 0
        // The peak must still see the tone although the loudness does not; for None either outcome
        // is accepted.
        EXPECT_TRUE(std::isfinite(meter.getPeakValue()) || format == AmbisonicsFormat::None);
    }
    AmbiMeterImpl hybrid(kRate, kBlock, AmbisonicsFormat::Hybrid);
    run(hybrid, planeWave(AmbisonicsFormat::Hybrid, tone, 0.3f, 0.2f));
    EXPECT_TRUE(std::isfinite(hybrid.getMomentaryLoudness()));
}

TEST(AmbiMeter, RefusesRates)
{
    // LUFSMeter runs at 32 kHz in its own tests, so this limit is not one of loudness metering.
    // PeakMeter refuses 32 and 64 kHz as well.
    EXPECT_THROW(AmbiMeterImpl(32000, kBlock, AmbisonicsFormat::AmbiX2nd), std::runtime_error);
    EXPECT_THROW(AmbiMeterImpl(64000, kBlock, AmbisonicsFormat::AmbiX2nd), std::runtime_error);
    EXPECT_THROW(AmbiMeterImpl(0, kBlock, AmbisonicsFormat::AmbiX2nd), SampleRateException);
    AmbiMeterImpl meter(kRate, kBlock, AmbisonicsFormat::AmbiX2nd);
    // One frame per channel gives valid pointers, although the block handed over has length 0.
    Mix mix(9, 1);
    std::vector<float*> pointers(9);
    for (int c = 0; c < 9; ++c)
        pointers[std::size_t(c)] = mix.data[std::size_t(c)].data();
    AudioBufferList in(pointers.data(), 0, 9);
    EXPECT_EQ(meter.process(in, 0), 0); // an empty block is skipped
}

} // namespace

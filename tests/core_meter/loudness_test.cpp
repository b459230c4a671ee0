/*
 * Checks mono and stereo loudness readings against levels worked out by hand and against
 * libebur128 fed with the same samples. Whole signals are built as vectors first, then handed to a
 * meter in blocks no longer than the block size given to its constructor, and the getters are
 * compared with the expected level in LUFS. A steady tone has to fill the window being read, 400
 * ms for momentary and 3 s for short-term, or the silence before it would pull the reading down.
 * Meters are local to their test or loop pass, so no state passes between cases.
 */
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_KWeighting.h"
#include "engine/core/Zv_LUFSMeter.h"
#include "engine/core/Zv_StereoMeter.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <memory>

namespace {

using namespace ZEV;

// Cuts the signal into consecutive blocks; the last one is shorter when the length is no multiple
// of the block. With 48000 samples and blocks of 512 that is 93 full blocks and one of 384. The
// block must not exceed the size the meter was built with.
void feed(LUFSMeter& meter, std::vector<float> const& x, int block = 480)
{
    float unused = 0;
    for (std::size_t pos = 0; pos < x.size(); pos += std::size_t(block))
        meter.process(x.data() + pos, int(std::min<std::size_t>(std::size_t(block), x.size() - pos)), unused);
}

TEST(KWeighting, ReproducesThePublished48kHzCoefficients)
{
    auto const shelf = kWeightingShelf(48000);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-6);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-6);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-6);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-6);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-6);
    auto const hp = kWeightingHighPass(48000);
    EXPECT_NEAR(hp.a1, -1.99004745483398, 1e-6);
    EXPECT_NEAR(hp.a2, 0.99007225036621, 1e-6);
    // The numerator is compared exactly because 1, -2 and 1 are whole numbers that a float holds
    // without rounding, unlike the other coefficients.
    EXPECT_EQ(hp.b0, 1.0f);
    EXPECT_EQ(hp.b1, -2.0f);
    EXPECT_EQ(hp.b2, 1.0f);
}

// Feeds the whole mono signal at once and returns the loudness of its last 400 ms. With one
// channel a frame is a single sample, so the vector's size is the frame count.
double referenceMomentary(std::vector<float> const& x, int rate)
{
    ebur128_state* st = ebur128_init(1, unsigned(rate), EBUR128_MODE_M);
    ebur128_add_frames_float(st, x.data(), x.size());
    double m = 0;
    ebur128_loudness_momentary(st, &m);
    ebur128_destroy(&st);
    return m;
}

// A 997 Hz full-scale sine reads -3.01 LUFS at 48 kHz; at other rates the
// K-weighting's bilinear design moves it by a few hundredths, exactly as the
// reference meter does.
TEST(LUFSMeter, FullScaleSineAtEveryRate)
{
    for (int rate : { 22050, 32000, 44100, 48000, 88200, 96000, 192000 }) {
        // At 3.5 s the tone outlasts the 3 s short-term window, so both windows hold nothing but
        // tone and one expected value serves both readings.
        auto const tone = ZEVTest::sine(997, 1.0, 3.5, rate);
        LUFSMeter meter(rate, 1024, "", false);
        feed(meter, tone, 1024);
        // A full-scale sine has a mean square of 0.5, and 10·log10(0.5) = -3.01.
        double const expected = rate == 48000 ? -3.01 : referenceMomentary(tone, rate);
        EXPECT_NEAR(meter.getMomentaryLoudness(), expected, 0.01) << rate;
        EXPECT_NEAR(meter.getShortTermLoudness(), expected, 0.01) << rate;
    }
}

TEST(LUFSMeter, SilenceCountsNothingAndResetRestarts)
{
    LUFSMeter meter(48000, 512, "", false);
    feed(meter, std::vector<float>(48000, 0.0f), 512);
    EXPECT_TRUE(std::isinf(meter.getMomentaryLoudness()) && meter.getMomentaryLoudness() < 0);
    EXPECT_TRUE(std::isinf(meter.getShortTermLoudness()) && meter.getShortTermLoudness() < 0);
    EXPECT_TRUE(std::isinf(meter.getIntegratedLoudness()));
    // The linear getter reports silence as 0, where the logarithmic ones report minus infinity.
    EXPECT_EQ(meter.getAbsoluteIntegratedLoudnessLinear(), 0.0f);

    // A constant -23 LUFS programme (997 Hz at -20 dBFS reads -23.01).
    feed(meter, ZEVTest::sine(997, ZEVTest::dbToLinear(-20), 20, 48000), 512);
    // The second of silence fed earlier must be gated out of the average. Counted in, it would
    // lower the reading by 10·log10(20/21), about 0.21 dB, which is more than the tolerance.
    EXPECT_NEAR(meter.getIntegratedLoudness(), -23.01, 0.05);
    float const momentaryBefore = meter.getMomentaryLoudness();
    meter.resetIntegratedLoudness();
    EXPECT_TRUE(std::isinf(meter.getIntegratedLoudness()));
    // The reset touches the integrated reading alone; the momentary window keeps its contents.
    EXPECT_EQ(meter.getMomentaryLoudness(), momentaryBefore);
    // These 0.2 s are shorter than a 400 ms gating window, so the full level can come back only if
    // audio from before the reset still fills the rest. 997 Hz makes a whole number of cycles in
    // 20 s, so the new tone continues the old one without a jump.
    feed(meter, ZEVTest::sine(997, ZEVTest::dbToLinear(-20), 0.2, 48000), 512);
    EXPECT_NEAR(meter.getIntegratedLoudness(), -23.01, 0.05);
}

TEST(LUFSMeter, GainCoefficientAppliesFromTheNextStep)
{
    LUFSMeter meter(48000, 480, "", false);
    auto const tone = ZEVTest::sine(997, 0.1, 4, 48000);
    feed(meter, tone, 480);
    float const before = meter.getMomentaryLoudness();
    meter.setGainCoefficient(2.0f);
    feed(meter, ZEVTest::sine(997, 0.1, 0.1, 48000), 480);
    // Doubling the gain gives 20·log10(2) = 6.02 dB after just 0.1 s, so the coefficient scales
    // the whole window and not the incoming samples. Scaled samples would fill a quarter of the
    // window with four times the power: (3 + 4)/4 = 1.75, or 2.43 dB.
    EXPECT_NEAR(meter.getMomentaryLoudness() - before, 6.02, 0.01);
}

TEST(LUFSMeter, RefusesRatesBelowOneHertz)
{
    EXPECT_THROW(LUFSMeter(0, 512, "", false), SampleRateException);
    EXPECT_THROW(LUFSMeter(-1, 512, "", false), SampleRateException);
}

// EBU Tech 3341 test cases 1-5: stereo 1 kHz tones, integrated loudness
// -23 LUFS (case 2: -33) within 0.1 LU, through the stereo meter.
TEST(StereoMeter, EbuTech3341Cases)
{
    struct Segment {
        // The level is the peak of the sine in each channel. A sine's mean square lies 3.01 dB
        // below that, and two equal channels add 3.01 dB, so a stereo tone at -23 dBFS reads -23
        // LUFS.
        double dbfs, seconds;
    };
    struct Case {
        std::vector<Segment> segments;
        double integrated;
        bool steady; // momentary and short-term equal the target too
    };
    // The third and fourth cases need the relative gate: averaged over all 80 s, the third would
    // read about -24.2, but its -36 parts fall below the gate and drop out. In the fifth nothing
    // is gated, and the power average of the three parts comes to -23.
    std::vector<Case> const cases = {
        { { { -23, 20 } }, -23, true },
        { { { -33, 20 } }, -33, true },
        { { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23, false },
        { { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, -23, false },
        { { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23, false },
    };
    int const rate = 48000, block = 512;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<float> signal;
        for (auto const& s : cases[c].segments)
            ZEVTest::append(signal, ZEVTest::sine(1000, ZEVTest::dbToLinear(s.dbfs), s.seconds, rate));
        StereoMeter meter(rate, block, 1.0f, "", false);
        for (std::size_t pos = 0; pos < signal.size(); pos += block) {
            int const n = int(std::min<std::size_t>(block, signal.size() - pos));
            // Both channels point at the same samples, which makes the programme fully correlated
            // stereo.
            float* channels[2] = { signal.data() + pos, signal.data() + pos };
            AudioBufferList stereo(channels, n, 2);
            meter.process(stereo, n);
        }
        EXPECT_NEAR(meter.getIntegratedLoudness(), cases[c].integrated, 0.1) << "case " << c + 1;
        // In the other cases the short windows end on the last segment, for example at -36, and
        // say nothing about the integrated target.
        if (cases[c].steady) {
            EXPECT_NEAR(meter.getMomentaryLoudness(), cases[c].integrated, 0.1) << "case " << c + 1;
            EXPECT_NEAR(meter.getShortTermLoudness(), cases[c].integrated, 0.1) << "case " << c + 1;
        }
    }
}

// One channel against libebur128 on noise and tone bursts at the four
// production rates.
TEST(LUFSMeter, AgreesWithLibebur128)
{
    for (int rate : { 44100, 48000, 96000, 192000 }) {
        // The pieces differ on purpose: 80 Hz lies where the high-pass acts, 5 kHz where the shelf
        // does, and the second of silence outlasts the momentary window.
        std::vector<float> signal = ZEVTest::noise(0.05, 4, rate, unsigned(rate));
        ZEVTest::append(signal, ZEVTest::sine(80, 0.3, 3, rate));
        ZEVTest::append(signal, std::vector<float>(std::size_t(rate), 0.0f));
        ZEVTest::append(signal, ZEVTest::sine(5000, 0.02, 2, rate));
        ZEVTest::append(signal, ZEVTest::noise(0.2, 4, rate, 7));

        LUFSMeter meter(rate, 1000, "", false);
        // ebur128_destroy takes the address of the pointer, so the deleter passes that of its own
        // parameter.
        std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> reference(
            ebur128_init(1, unsigned(rate), EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I),
            [](ebur128_state* s) { ebur128_destroy(&s); });
        ASSERT_TRUE(reference);

        // Feed in 100 ms steps so both meters finish a step at the same sample.
        std::size_t const step = std::size_t(rate / 10);
        float unused = 0;
        double worstMomentary = 0, worstShort = 0;
        for (std::size_t pos = 0, k = 0; pos + step <= signal.size(); pos += step, ++k) {
            // A step can be longer than the meter's block of 1000 and is then split: 4410 samples
            // at 44.1 kHz go in as four blocks of 1000 and one of 410.
            for (std::size_t sub = 0; sub < step; sub += 1000) {
                int const n = int(std::min<std::size_t>(1000, step - sub));
                meter.process(signal.data() + pos + sub, n, unused);
            }
            ebur128_add_frames_float(reference.get(), signal.data() + pos, step);
            double m = 0, s = 0;
            ebur128_loudness_momentary(reference.get(), &m);
            ebur128_loudness_shortterm(reference.get(), &s);
            // The level limit leaves out minus infinity and the filter tails during the silence,
            // where tiny absolute differences become large in decibels.
            if (k >= 30 && std::isfinite(m) && m > -60) // both windows full
                worstMomentary = std::max(worstMomentary, std::fabs(meter.getMomentaryLoudness() - m));
            if (k >= 30 && std::isfinite(s) && s > -60)
                worstShort = std::max(worstShort, std::fabs(meter.getShortTermLoudness() - s));
        }
        double integrated = 0;
        ebur128_loudness_global(reference.get(), &integrated);
        // The worst deviation is gathered over all compared steps and checked once per rate, so a
        // failure gives one message instead of one per step.
        EXPECT_LT(worstMomentary, 0.05) << rate;
        EXPECT_LT(worstShort, 0.05) << rate;
        EXPECT_NEAR(meter.getIntegratedLoudness(), integrated, 0.1) << rate;
    }
}

} // namespace

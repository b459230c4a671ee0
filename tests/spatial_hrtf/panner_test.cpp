// The three binaural panners: construction rules, mirror symmetry, the
// level correction of the standard panner and the processing contract.
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_ApproxPanner.h"
#include "engine/spatial/Zv_HrtfHqPanner.h"
#include "engine/spatial/Zv_HrtfStandardPanner.h"
#include "engine/spatial/Zv_SharedDataImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ZEV;
using HrtfType = SharedData::HrtfType;
using MakePanner = std::function<std::unique_ptr<Panner>(float rate, int blockSize, bool halfRate)>;

// Tables at a low rate keep generation cheap where the rate does not matter.
SharedDataImpl& tablesAt(float rate)
{
    // The map owns one full set of tables per rate until the program ends, so pointers handed to
    // panners stay valid across tests. Callers at the same rate share one object and must leave it
    // unchanged.
    static std::map<float, std::unique_ptr<SharedDataImpl>> cache;
    std::unique_ptr<SharedDataImpl>& data = cache[rate];
    if (!data)
        data.reset(new SharedDataImpl(rate, HrtfType::All));
    return *data;
}

struct Kind {
    char const* name;
    MakePanner make;
};

// interpolate is captured by value, so the factories can outlive this call. The two table-based
// panners get tables made for the full rate even when halfRate is set, because SharedDataImpl also
// holds tables for half its rate.
std::vector<Kind> kinds(bool interpolate)
{
    return {
        { "approx",
            [=](float rate, int block, bool half) {
                return std::unique_ptr<Panner>(new ApproxPanner(rate, block, half, interpolate));
            } },
        { "standard",
            [=](float rate, int block, bool half) {
                return std::unique_ptr<Panner>(new HrtfStandardPanner(rate, block, &tablesAt(rate), half, interpolate));
            } },
        { "hq",
            [=](float rate, int block, bool half) {
                return std::unique_ptr<Panner>(new HrtfHqPanner(rate, block, &tablesAt(rate), half, interpolate));
            } },
    };
}

std::vector<float> noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = u(rng);
    return x;
}

// Renders blocks of noise at a fixed direction; returns the last block's two ears.
std::vector<std::vector<float>> render(Panner& panner, float azimuth, float elevation, int blocks, int frames = 256)
{
    panner.setAziEle(azimuth, elevation);
    AudioBufferList in(frames, 1), out(frames, 2);
    for (int b = 0; b < blocks; ++b) {
        // The seed depends on the block number alone, so two panners rendered for the same number
        // of blocks hear the same input and their last blocks can be compared sample by sample.
        std::vector<float> const x = noise(frames, 17 + b);
        std::copy(x.begin(), x.end(), in.channels[0]);
        EXPECT_EQ(panner.process(in, out, frames, 0), 0);
    }
    return { std::vector<float>(out.channels[0], out.channels[0] + frames),
        std::vector<float>(out.channels[1], out.channels[1] + frames) };
}

double maxDifference(std::vector<float> const& a, std::vector<float> const& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, double(std::fabs(a[i] - b[i])));
    return d;
}

// Sums the squared differences of neighbouring samples, a crude highpass: a constant signal gives
// 0, one alternating between 1 and -1 gives 4 per step.
double highFrequencyEnergy(std::vector<float> const& x)
{
    double e = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
        e += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    return e;
}

// Once the coefficient glides have settled (100 ms), azimuth -a renders the
// ears of +a swapped; straight ahead the ears agree.
TEST(BinauralPanners, MirrorSymmetryOnceSettled)
{
    for (Kind const& kind : kinds(true)) {
        for (float e : { 0.0f, 36.0f }) {
            for (float a : { 0.0f, 3.7f, 30.0f, 90.0f, 135.0f, 180.0f }) {
                std::unique_ptr<Panner> plus = kind.make(48000.0f, 256, false);
                std::unique_ptr<Panner> minus = kind.make(48000.0f, 256, false);
                // 24 blocks of 256 make 6144 samples, 128 ms at 48000. The last block begins at
                // sample 5888, past the 4800-sample fade, so no ramp is left in what is compared.
                auto const p = render(*plus, a, e, 24);
                auto const m = render(*minus, -a, e, 24);
                EXPECT_LT(maxDifference(p[0], m[1]), 1e-5) << kind.name << " " << a << " " << e;
                EXPECT_LT(maxDifference(p[1], m[0]), 1e-5) << kind.name << " " << a << " " << e;
                // At 180 the ears must differ too: HeadShadow limits angles to -179..180, so one
                // ear works from 180 and the other from -179. Their gains at half the rate are
                // then 1.05 and about 1.067.
                if (a == 0.0f)
                    EXPECT_LT(maxDifference(p[0], p[1]), 1e-5) << kind.name << " " << e;
                else
                    EXPECT_GT(maxDifference(p[0], p[1]), 1e-3) << kind.name << " " << a << " " << e;
            }
        }
    }
}

// A source on one side reaches the near ear with more high frequencies.
TEST(BinauralPanners, NearEarKeepsMoreHighFrequencies)
{
    for (Kind const& kind : kinds(false)) {
        std::unique_ptr<Panner> panner = kind.make(48000.0f, 256, false);
        auto const left = render(*panner, -90.0f, 0.0f, 4);
        // At -90 the head shadow's gain at half the rate is 2.0 for the near ear and 0.1 for the
        // far one. At 60 it is about 1.87 against 0.23, a smaller contrast, and the second check
        // asks for less.
        EXPECT_GT(highFrequencyEnergy(left[0]), 4.0 * highFrequencyEnergy(left[1])) << kind.name;
        auto const right = render(*panner, 60.0f, 0.0f, 4);
        EXPECT_GT(highFrequencyEnergy(right[1]), 2.0 * highFrequencyEnergy(right[0])) << kind.name;
    }
}

TEST(BinauralPanners, ConstructionMatrixOfTypesAndTables)
{
    // Which shared-data types serve which panner, at the rate and at half of it.
    for (int t = 0; t <= 4; ++t) {
        HrtfType const type = HrtfType(t);
        SharedDataImpl data(8000.0f, type);
        for (bool half : { false, true }) {
            bool const hqServed = type == HrtfType::All || type == HrtfType::HighQuality;
            // StandardFullRate serves the standard panner only when half is false; for the other
            // types the answer is the same at both rates.
            bool const standardServed = type == HrtfType::All || type == HrtfType::Standard
                || (type == HrtfType::StandardFullRate && !half);
            // Both outcomes are checked: a constructor that returns requires a served type, one
            // that lands in the catch an unserved type. An exception of another type escapes the
            // catch and fails the test.
            try {
                HrtfHqPanner p(8000.0f, 64, &data, half, true);
                EXPECT_TRUE(hqServed) << t << " " << half;
            } catch (HrtfTableNotGeneratedException const& e) {
                EXPECT_FALSE(hqServed) << t << " " << half;
                EXPECT_EQ(std::string(e.what()), "Hrtf table not generated for this panner type. Line: 27 at: HrtfHqPanner");
            }
            try {
                HrtfStandardPanner p(8000.0f, 64, &data, half, true);
                EXPECT_TRUE(standardServed) << t << " " << half;
            } catch (HrtfTableNotGeneratedException const& e) {
                EXPECT_FALSE(standardServed) << t << " " << half;
                EXPECT_EQ(std::string(e.what()), "Hrtf table not generated for this panner type. Line: 30 at: HrtfStandardPanner");
            }
            EXPECT_NO_THROW(ApproxPanner(8000.0f, 64, half, true));
        }
    }
    // A null table pointer throws the same exception type; the number in the message, 18 against
    // 27 for a wrong type, tells which check fired. ADD_FAILURE runs only if the constructor
    // returns.
    try {
        HrtfHqPanner p(48000.0f, 64, nullptr, false, true);
        ADD_FAILURE();
    } catch (HrtfTableNotGeneratedException const& e) {
        EXPECT_EQ(std::string(e.what()), "Hrtf table not generated for this panner type. Line: 18 at: HrtfHqPanner");
    }
    try {
        HrtfStandardPanner p(48000.0f, 64, nullptr, false, true);
        ADD_FAILURE();
    } catch (HrtfTableNotGeneratedException const& e) {
        EXPECT_EQ(std::string(e.what()), "Hrtf table not generated for this panner type. Line: 21 at: HrtfStandardPanner");
    }
    // A bad rate reaches the head model, which throws; the approximate
    // panner has no check of its own.
    EXPECT_THROW(ApproxPanner(0.0f, 64, false, true), SampleRateException);
    // Tables of type All satisfy the table check, so the exception has to come from the bad rate.
    SharedDataImpl data(8000.0f, HrtfType::All);
    EXPECT_THROW(HrtfHqPanner(-1.0f, 64, &data, false, true), SampleRateException);
    EXPECT_THROW(HrtfStandardPanner(0.0f, 64, &data, true, true), SampleRateException);
}

TEST(HrtfStandardPanner, RateGainScalesTheInput)
{
    struct Case {
        float rate;
        bool half;
        float gain;
    };
    // The gain goes with the rate left after halving: 48000 halved and 24000 in full both expect
    // 1.1775901. At 96000 and 32000 it is 1, which leaves the level as it is.
    for (Case c : { Case { 48000, false, 1.1201513f }, Case { 48000, true, 1.1775901f }, Case { 44100, false, 1.2181098f },
             Case { 44100, true, 1.8067077f }, Case { 22050, true, 1.5762752f }, Case { 24000, true, 1.6429532f },
             Case { 24000, false, 1.1775901f }, Case { 96000, false, 1.0f }, Case { 32000, false, 1.0f } }) {
        // The gain follows the panner's rate alone; any generated table serves.
        SharedDataImpl& data = tablesAt(8000.0f);
        HrtfStandardPanner corrected(c.rate, 128, &data, c.half, false);
        EXPECT_EQ(corrected.rateGain, c.gain) << c.rate << " " << c.half;
        // The output is linear in the input: it scales with the gain.
        HrtfStandardPanner unity(c.rate, 128, &data, c.half, false);
        // rateGain is overwritten before the first block, so each panner runs its whole signal,
        // filter history included, under one constant gain.
        unity.rateGain = 1.0f;
        auto const g = render(corrected, 20.0f, 10.0f, 2, 128);
        auto const u = render(unity, 20.0f, 10.0f, 2, 128);
        for (int ear = 0; ear < 2; ++ear)
            for (int i = 0; i < 128; ++i)
                ASSERT_NEAR(g[ear][i], c.gain * u[ear][i], 1e-5 * (1.0 + std::fabs(u[ear][i]))) << c.rate << " " << i;
    }
}

TEST(BinauralPanners, HalfRateBlockAndFadeLengths)
{
    for (Kind const& kind : kinds(true)) {
        // 1023 is odd, so halving shows the rounding down to 511. The fade lasts 100 ms at the
        // running rate: 2400 samples at 24000, 4800 at 48000.
        std::unique_ptr<Panner> half = kind.make(48000.0f, 1023, true);
        std::unique_ptr<Panner> full = kind.make(48000.0f, 1023, false);
        EXPECT_EQ(half->bufferSize, 511) << kind.name;
        EXPECT_EQ(full->bufferSize, 1023) << kind.name;
        EXPECT_EQ(half->crossFader.rampLength, 2400) << kind.name;
        EXPECT_EQ(full->crossFader.rampLength, 4800) << kind.name;
    }
    SharedDataImpl& data = tablesAt(48000.0f);
    HrtfHqPanner hq(48000.0f, 1023, &data, true, true);
    // In half-rate mode the filters must take the half-rate table's tap count and the head models
    // the halved rate; a delay designed in samples at 48000 would last twice as long at 24000.
    EXPECT_EQ(hq.leftPinna->taps.size, data.hqHrtfAtHalfSr.numTaps);
    EXPECT_EQ(hq.itd->sampleRate, 24000.0f);
    EXPECT_FLOAT_EQ(hq.headShadow->samplePeriod, 1.0f / 24000.0f);
    HrtfStandardPanner standard(48000.0f, 1023, &data, true, true);
    EXPECT_EQ(standard.pinna->taps.size, data.standardHrtfAtHalfSr.numTaps);
    EXPECT_EQ(standard.itd->sampleRate, 24000.0f);
}

TEST(BinauralPanners, ProcessContract)
{
    for (Kind const& kind : kinds(true)) {
        std::unique_ptr<Panner> panner = kind.make(48000.0f, 64, false);
        std::vector<float> x(64, 0.5f), left(64, 7.0f), third(64, 3.0f);
        // The right output is null while the left is valid: process must return -2 before it
        // writes anything, which the 7.0 marker values in left would reveal.
        float* outs[3] = { left.data(), nullptr, third.data() };
        float* ins[1] = { x.data() };
        AudioBufferList in(ins, 64, 1), out(outs, 64, 3);
        EXPECT_EQ(panner->process(in, out, 64, 0), -2) << kind.name;
        for (float v : left)
            ASSERT_EQ(v, 7.0f) << kind.name;

        std::vector<float> right(64, 7.0f);
        // With the right buffer in place, the null input is the only cause left for -2.
        outs[1] = right.data();
        AudioBufferList out2(outs, 64, 3);
        float* noInput[1] = { nullptr };
        AudioBufferList silentIn(noInput, 64, 1);
        EXPECT_EQ(panner->process(silentIn, out2, 64, 0), -2) << kind.name;
        EXPECT_EQ(left[0], 7.0f);

        // Blocks longer than the block size are fine; channel 2 is untouched.
        AudioBufferList longIn(2048, 1), longOut(2048, 3);
        // 2048 frames are 32 times the panner's block size of 64. Channel 2 gets a marker value,
        // since the two ears go to channels 0 and 1.
        std::fill(longIn.channels[0], longIn.channels[0] + 2048, 0.25f);
        std::fill(longOut.channels[2], longOut.channels[2] + 2048, 3.0f);
        EXPECT_EQ(panner->process(longIn, longOut, 2048, 0), 0) << kind.name;
        for (int i = 0; i < 2048; ++i) {
            ASSERT_EQ(longOut.channels[2][i], 3.0f);
            ASSERT_TRUE(std::isfinite(longOut.channels[0][i]) && std::isfinite(longOut.channels[1][i]));
        }
        // Zero frames is a valid request and returns success.
        EXPECT_EQ(panner->process(longIn, longOut, 0, 0), 0) << kind.name;
    }
}

TEST(BinauralPanners, SpreadAndHeadSizeChangeNothing)
{
    for (Kind const& kind : kinds(true)) {
        std::unique_ptr<Panner> plain = kind.make(48000.0f, 128, false);
        std::unique_ptr<Panner> changed = kind.make(48000.0f, 128, false);
        changed->setSpread(1.0f);
        // setHeadSize is called through the concrete classes, so the base pointer is cast to each
        // in turn; a cast that does not match yields null and its branch is skipped.
        if (auto* p = dynamic_cast<ApproxPanner*>(changed.get()))
            p->setHeadSize(0.3f);
        if (auto* p = dynamic_cast<HrtfStandardPanner*>(changed.get()))
            p->setHeadSize(0.3f);
        if (auto* p = dynamic_cast<HrtfHqPanner*>(changed.get()))
            p->setHeadSize(0.3f);
        auto const a = render(*plain, -50.0f, 20.0f, 3, 128);
        auto const b = render(*changed, -50.0f, 20.0f, 3, 128);
        // Three blocks cover only 384 samples, well inside the 4800-sample fade, so the comparison
        // is made before the ramps have settled. The bound of 1e-9 leaves hardly any room for
        // rounding differences.
        EXPECT_LT(maxDifference(a[0], b[0]), 1e-9) << kind.name;
        EXPECT_LT(maxDifference(a[1], b[1]), 1e-9) << kind.name;
    }
}

} // namespace

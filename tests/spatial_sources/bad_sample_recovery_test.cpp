// Every recursive filter of the engine, and every meter, forgets a bad input
// sample: one NaN sample, one whole block of +Inf or -Inf, or one infinite
// sample at the end of a block, followed by a clean tone. Soon after, the
// output is finite again, and once the filter has settled it is what a fresh
// object makes of the same clean tone.
#include "SourcesTestConstants.h"
#include "engine/core/Zv_Biquad.h"
#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_KWeighting.h"
#include "engine/core/Zv_LUFSMeter.h"
#include "engine/core/Zv_Lowpass1.h"
#include "engine/core/Zv_PeakMeter.h"
#include "engine/core/Zv_Table.h"
#include "engine/spatial/Zv_DirectionalFilter.h"
#include "engine/spatial/Zv_Er.h"
#include "engine/spatial/Zv_HeadShadow.h"
#include "engine/spatial/Zv_Itd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ZEV;

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;
using SourcesTest::kPi;

using Block = std::vector<float>;
// Feeds one block (which it may overwrite) and returns what the object puts out.
using Feed = std::function<Block(Block&)>;

// A 1 kHz tone of amplitude 0.5: whole periods fill every meter window.
Block toneBlock(long first)
{
    Block b(kBlock);
    for (int i = 0; i < kBlock; ++i)
        b[std::size_t(i)] = float(0.5 * std::sin(2.0 * kPi * 1000.0 * double(first + i) / double(kRate)));
    return b;
}

Block append(Block a, Block const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

DirectionalFilterParams offAxisDirectivity()
{
    DirectionalFilterParams p;
    p.level = 0.8f;
    p.coneAngle = 90.0f;
    p.toListener = { 3.0f, 0.0f, 0.0f }; // 90 degrees off a 45 degree half cone: shelves cut
    return p;
}

Feed biquad(std::shared_ptr<Biquad> f)
{
    return [f](Block& b) {
        f->process(b.data(), b.data(), kBlock);
        return b;
    };
}

Feed lowPassBiquad()
{
    auto f = std::make_shared<Biquad>(kRate, Biquad::BiquadType::LowPass);
    f->setFilterParams(3000.0f, 0.707f, 0.0f);
    return biquad(f);
}

Feed kWeightingHighPassBiquad()
{
    BiquadCoefficients const c = kWeightingHighPass(kRate);
    return biquad(std::make_shared<Biquad>(1.0f, c.a1, c.a2, c.b0, c.b1, c.b2));
}

Feed directionalFilter()
{
    auto f = std::make_shared<DirectionalFilter>(kRate);
    f->setFilterParams(offAxisDirectivity());
    f->enableFilter(true);
    return [f](Block& b) {
        f->process(b.data(), b.data(), kBlock);
        return b;
    };
}

// Both ears fed the same block; the two outputs one after the other.
template <class Pair>
Feed earPair(bool interpolate)
{
    auto f = std::make_shared<Pair>(kRate, interpolate);
    f->updateCoeffs(60.0f, 0.0f);
    return [f](Block& b) {
        Block right = b;
        f->process(b.data(), right.data(), kBlock);
        return append(b, right);
    };
}

Feed lowpass1()
{
    auto f = std::make_shared<DSP::Lowpass1>(kRate, 5.0f);
    return [f](Block& b) {
        f->process(b.data(), kBlock, 1.0f / kBlock, 0.7f);
        return b;
    };
}

// Eight filters side by side, as the reflections run them (vector lanes
// where the processor has them).
Feed lowpass1Group()
{
    auto filters = std::make_shared<std::vector<DSP::Lowpass1>>(DSP::kLowpassGroupSize, DSP::Lowpass1(kRate, 5.0f));
    return [filters](Block& b) {
        std::vector<Block> lanes(DSP::kLowpassGroupSize, b);
        DSP::Lowpass1* f[DSP::kLowpassGroupSize];
        float* buffers[DSP::kLowpassGroupSize];
        float cuts[DSP::kLowpassGroupSize];
        for (int j = 0; j < DSP::kLowpassGroupSize; ++j) {
            f[j] = &(*filters)[std::size_t(j)];
            buffers[j] = lanes[std::size_t(j)].data();
            cuts[j] = 0.5f + 0.05f * float(j);
        }
        DSP::processLowpassGroup(f, buffers, DSP::kLowpassGroupSize, kBlock, 1.0f / kBlock, cuts);
        Block all;
        for (Block const& lane : lanes)
            all = append(all, lane);
        return all;
    };
}

// A source's early reflections at half rate: two first-order ambisonic
// voices behind the source's directivity.
Feed reflections()
{
    struct Rig {
        Rig()
            : ring(500.0f, kRate)
            , table(1024)
            , out(kBlock, 4)
        {
            table.generateEqualPower();
            er.reset(new Er(kRate, kBlock, nullptr, ring, table, true, PannerType::Ambisonic,
                            AmbisonicsFormat::AmbiX1st));
            ReflectionInfo points[2];
            points[0].imagePosition = { 1.5f, 0.0f, 1.0f };
            points[1].imagePosition = { -1.0f, 0.5f, -1.2f };
            for (ReflectionInfo& p : points) {
                p.reflectionLevel = 0.8f;
                p.hfCutLevel = 1.0f;
                p.order = 1;
                p.sourceToReflectionPoint = { 3.0f, 0.0f, 0.0f };
            }
            er->setImagePoints(points, 2, 1.0f, 0.7f, 1.0f, false, offAxisDirectivity());
            er->setDirectionalFilterToggle(true);
        }
        DSP::CircularBuffer ring;
        DSP::Table table;
        AudioBufferList out;
        std::unique_ptr<Er> er;
    };
    auto rig = std::make_shared<Rig>();
    return [rig](Block& b) {
        rig->ring.write(b.data(), kBlock);
        rig->er->process(rig->out, kBlock, true);
        Block all;
        for (int c = 0; c < 4; ++c)
            all.insert(all.end(), rig->out.channels[c], rig->out.channels[c] + kBlock);
        return all;
    };
}

Feed loudnessMeter()
{
    auto m = std::make_shared<LUFSMeter>(int(kRate), kBlock, "", false);
    return [m](Block& b) {
        float unused = 0.0f;
        m->process(b.data(), kBlock, unused);
        return Block { m->getMomentaryLoudnessLinear(), m->getShortTermLoudnessLinear() };
    };
}

Feed truePeakMeter()
{
    auto m = std::make_shared<PeakMeter>(kRate, kBlock);
    return [m](Block& b) {
        m->process(b.data(), kBlock);
        return Block { m->getTruePeakLinear() };
    };
}

struct Row {
    char const* name;
    std::function<Feed()> make;
    int finiteAfter; // clean blocks the bad input may still reach the output (a delay or a meter window)
    int settle;      // clean blocks after which the output equals a fresh object's
};

int blocksOf(double seconds) { return int(std::ceil(seconds * kRate / kBlock)); }

Row const kRows[] = {
    { "biquad low-pass", lowPassBiquad, 0, blocksOf(0.05) },
    { "biquad K-weighting high-pass", kWeightingHighPassBiquad, 0, blocksOf(0.3) },
    { "directivity shelves", directionalFilter, 0, blocksOf(0.05) },
    { "head shadow, gliding", [] { return earPair<HeadShadow>(true); }, 0, blocksOf(0.3) },
    { "interaural delay, fixed", [] { return earPair<Itd>(false); }, 0, blocksOf(0.3) },
    { "one-pole low-pass", lowpass1, 0, blocksOf(0.5) },
    { "one-pole low-pass group", lowpass1Group, 0, blocksOf(0.5) },
    { "early reflections", reflections, 1, blocksOf(0.3) },
    { "loudness meter", loudnessMeter, 0, blocksOf(3.2) },
    { "true-peak meter", truePeakMeter, blocksOf(0.2) + 1, blocksOf(0.3) },
};

struct BadInput {
    char const* name;
    std::function<void(Block&)> spoil;
};

float const kInf = std::numeric_limits<float>::infinity();
BadInput const kBadInputs[] = {
    { "one NaN sample", [](Block& b) { b[300] = std::numeric_limits<float>::quiet_NaN(); } },
    { "a block of +Inf", [](Block& b) { b.assign(b.size(), kInf); } },
    { "a block of -Inf", [](Block& b) { b.assign(b.size(), -kInf); } },
    // Left alone in a state, it turns the next block's first sample into NaN.
    { "+Inf as the last sample", [](Block& b) { b.back() = kInf; } },
    { "-Inf as the last sample", [](Block& b) { b.back() = -kInf; } },
};

bool allFinite(Block const& b)
{
    for (float v : b)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Fatal failures end only the one case.
void checkRecovery(Row const& row, BadInput const& bad)
{
    constexpr int kLead = 4; // clean blocks before the bad one
    Feed hit = row.make();
    Feed fresh = row.make();
    for (int k = 0; k < kLead; ++k) {
        Block b = toneBlock(long(k - kLead - 1) * kBlock);
        hit(b);
    }
    Block spoilt = toneBlock(-long(kBlock));
    bad.spoil(spoilt);
    hit(spoilt);

    // The same clean tone into both from here on.
    for (int k = 0; k <= row.settle; ++k) {
        Block a = toneBlock(long(k) * kBlock), b = a;
        Block const outHit = hit(a);
        Block const outFresh = fresh(b);
        ASSERT_TRUE(allFinite(outFresh)) << "clean block " << k;
        if (k >= row.finiteAfter) {
            ASSERT_TRUE(allFinite(outHit)) << "clean block " << k << " still carries the bad input";
        }
        if (k < row.settle)
            continue;
        ASSERT_EQ(outHit.size(), outFresh.size());
        for (std::size_t i = 0; i < outHit.size(); ++i)
            ASSERT_NEAR(outHit[i], outFresh[i], 1e-4 + 1e-3 * std::fabs(outFresh[i])) << "value " << i;
    }
}

TEST(BadSampleRecovery, EveryRecursiveFilterAndMeterForgetsABadSample)
{
    for (Row const& row : kRows)
        for (BadInput const& bad : kBadInputs) {
            SCOPED_TRACE(std::string(row.name) + ", " + bad.name);
            checkRecovery(row, bad);
        }
}

} // namespace

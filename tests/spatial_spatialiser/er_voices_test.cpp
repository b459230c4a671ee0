// The early reflections' voices, rendered eight at a time, against the same
// voices rendered one after another with the scalar filter of each voice.
#include "support/HardwareSkip.h"
#include "engine/spatial/Zv_Er.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_Table.h"
#include "engine/spatial/Zv_SharedDataImpl.h"
#include "spatialiser_helpers.h"

namespace {

using namespace ZEV;

using SpatTest::kBlock;
using SpatTest::kRate;

// The static is built on the first call and then shared by every renderer in this file, so the
// HRTF tables are generated once and outlive each Er that holds its address. HrtfType::All covers
// both the HrtfHq and the HrtfStandard cases.
SharedDataImpl& sharedData()
{
    static SharedDataImpl data(kRate, SharedData::HrtfType::All);
    return data;
}

// One full-rate renderer with its own delay line.
struct Renderer {
    // At least two output channels are allocated, so out can be wider than what the renderer
    // fills: a stereo panner still gets the four channels of AmbiX1st. The members' order matters
    // too: er is declared last and therefore destroyed first, before the ring and the table it was
    // constructed with.
    Renderer(PannerType type, AmbisonicsFormat format)
        : ring(500.0f, kRate)
        , table(1024)
        , out(kBlock, AMBI::getNumChannels(format) > 2 ? AMBI::getNumChannels(format) : 2)
    {
        table.generateEqualPower();
        er.reset(new Er(kRate, kBlock, &sharedData(), ring, table, false, type, format));
    }
    DSP::CircularBuffer ring;
    DSP::Table table;
    AudioBufferList out;
    std::unique_ptr<Er> er;
};

// The voices one by one, each through its own scalar filter: the renderer's
// work before the voices shared vector lanes.
void renderVoiceByVoice(Er& er, AudioBufferList& out, bool on)
{
    // The ramp moves on before its gain is read, so the first block after a switch already uses
    // the changed gain. Reading stateGain first would lag the grouped renderer by one block.
    er.updateStateGainRamp(on, kBlock);
    // Voices are added to the output below, so last block's samples must go first. The clearing
    // also makes the early return deliver silence.
    for (int c = 0; c < out.numChannels; ++c)
        std::fill(out.channels[c], out.channels[c] + kBlock, 0.0f);
    float const g = er.gain * er.stateGain * er.roomGain;
    // One zero among the three gains is enough to stop here, and the negated test stops on NaN as
    // well. No delay or filter is run in that case, so the voices' states stay as they were.
    if (!(g > 0.0f) || !er.active)
        return;
    float* mono = er.monoBuffer->channels[0];
    float const glide = 1.0f / float(kBlock);
    // The stages of a voice run in place on one mono scratch buffer, so each voice must be
    // finished and mixed before the next one starts. Zero reflections leave the cleared output.
    for (int i = 0; i < er.numReflections; ++i) {
        er.spats->delays[i]->process(mono, kBlock);
        // The gain is set again in every block because g changes while the on/off ramp runs.
        er.spats->attenuators[i]->setGain(er.spats->voiceGains[i] * g);
        er.spats->attenuators[i]->process(mono, mono, kBlock);
        er.spats->lowpasses[i]->process(mono, kBlock, glide, er.spats->hfCuts[i]);
        if (er.directionalFilterOn)
            er.spats->directionalFilters[i]->process(mono, mono, kBlock);
        er.spats->panners[i]->process(*er.monoBuffer, *er.voiceOutput, kBlock, 0);
        // Only the renderer's own channels are summed, which may be fewer than those of out.
        for (int c = 0; c < er.numChannels; ++c)
            for (int k = 0; k < kBlock; ++k)
                out.channels[c][k] += er.voiceOutput->channels[c][k];
    }
}

// Builds a ring of points about 4 units out, with heights cycling from -0.6 to 0.6 and a small
// drift in z, so neighbouring voices differ in delay, level and direction. For a count of 0 one
// point is still made, which keeps p.data() usable while the caller passes the count separately.
std::vector<ReflectionInfo> points(int count, float hfCutLevel)
{
    std::vector<ReflectionInfo> p;
    for (int i = 0; i < std::max(count, 1); ++i) {
        float const a = 0.7f * float(i);
        ReflectionInfo r = SpatTest::reflectionAt(4.0f * std::sin(a), 0.3f * float(i % 5) - 0.6f,
                                                  4.0f * std::cos(a) + 0.05f * float(i), 0.9f - 0.01f * float(i));
        // Some voices keep their highs (cut 1 or more), the rest a spread of cuts.
        r.hfCutLevel = i % 5 == 4 ? 1.0f : hfCutLevel * (1.0f - 0.01f * float(i));
        r.sourceToReflectionPoint = { std::sin(a), 0.0f, std::cos(a) };
        p.push_back(r);
    }
    return p;
}

struct VoiceCase {
    PannerType type;
    AmbisonicsFormat format;
    float hfCut;
};

class ErVoices : public ::testing::TestWithParam<VoiceCase> {};

// Two renderers get identical points and input; one uses Er::process, the other
// renderVoiceByVoice. Their outputs are compared block by block, their filters after the last
// block.
TEST_P(ErVoices, EightAtATimeEqualOneAtATime)
{
    VoiceCase const vc = GetParam();
    DirectionalFilterParams directivity;
    directivity.forward = { 0.0f, 0.0f, 1.0f };
    directivity.level = 0.8f;
    directivity.coneAngle = 90.0f;
    // The counts sit around the group size: none, one, one short of a group, exactly one, one
    // over. 62 and 70 both leave six voices after the full groups (7 * 8 + 6 and 8 * 8 + 6).
    for (int count : { 0, 1, 7, 8, 9, 62, 70 }) {
        Renderer grouped(vc.type, vc.format), single(vc.type, vc.format);
        std::vector<ReflectionInfo> const p = points(count, 0.8f);
        for (Renderer* r : { &grouped, &single }) {
            r->er->setImagePoints(p.data(), count, 0.9f, vc.hfCut, 0.8f, false, directivity);
            // Odd counts (1, 7, 9) run with the directional filter, even ones without it.
            r->er->setDirectionalFilterToggle(count % 2 == 1);
        }
        std::vector<float> in(kBlock);
        float worst = 0.0f;
        for (int block = 0; block < 6; ++block) {
            // The sine runs on across blocks. As 7919 leaves 2 when divided by 13, the 0.4 step is
            // added where i is a multiple of 13, which gives the low-passes high frequencies to
            // work on.
            for (int i = 0; i < kBlock; ++i)
                in[i] = 0.5f * std::sin(0.013f * float(block * kBlock + i)) + ((i * 7919) % 13 == 0 ? 0.4f : 0.0f);
            // Blocks 0 to 3 play and blocks 4 and 5 are switched off, so the falling ramp is
            // compared too.
            bool const on = block < 4;
            grouped.ring.write(in.data(), kBlock);
            single.ring.write(in.data(), kBlock);
            grouped.er->process(grouped.out, kBlock, on);
            renderVoiceByVoice(*single.er, single.out, on);
            for (int c = 0; c < grouped.out.numChannels; ++c)
                for (int i = 0; i < kBlock; ++i)
                    worst = std::max(worst, std::fabs(grouped.out.channels[c][i] - single.out.channels[c][i]));
        }
        // The mixed output is allowed rounding differences, but each filter's state and
        // coefficient must match exactly. A small drift that later blocks would carry on shows up
        // there first.
        EXPECT_LE(worst, 1e-6f) << "voices " << count;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(grouped.er->spats->lowpasses[i]->state, single.er->spats->lowpasses[i]->state) << i;
            EXPECT_EQ(grouped.er->spats->lowpasses[i]->coeff, single.er->spats->lowpasses[i]->coeff) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PannerTypesAndCuts, ErVoices,
                         ::testing::Values(VoiceCase { PannerType::HrtfHq, AmbisonicsFormat::AmbiX1st, 0.5f },
                                           VoiceCase { PannerType::HrtfStandard, AmbisonicsFormat::AmbiX1st, 0.9f },
                                           VoiceCase { PannerType::Approx, AmbisonicsFormat::AmbiX1st, 0.0f },
                                           VoiceCase { PannerType::Stereo, AmbisonicsFormat::AmbiX1st, 1.0f },
                                           VoiceCase { PannerType::Ambisonic, AmbisonicsFormat::AmbiX3rd, 0.7f },
                                           VoiceCase { PannerType::Ambisonic, AmbisonicsFormat::AmbiX1st, 0.3f }));

// Both filter paths of a group give the filters' own results bit for bit.
TEST(LowpassGroup, VectorLanesEqualTheScalarFilter)
{
    if (!CPU::can_use_intel_core_4th_gen_features())
        ZEV_SKIP_FOR_HARDWARE("no 8-wide path on this processor");
    // Counts 1 and 3 leave lanes of the group empty, 8 fills them. Entries of the arrays from
    // count upwards stay uninitialised, so the group function must not depend on them.
    for (int count : { 1, 3, 8 }) {
        std::vector<std::unique_ptr<DSP::Lowpass1>> a, b;
        std::vector<std::vector<float>> xa, xb;
        float cuts[8];
        for (int j = 0; j < count; ++j) {
            a.emplace_back(new DSP::Lowpass1(24000.0f, 5.0f));
            b.emplace_back(new DSP::Lowpass1(24000.0f, 5.0f));
            std::copy(a.back()->noise, a.back()->noise + 16, b.back()->noise); // same offsets
            cuts[j] = j == 2 ? 1.0f : 0.1f * float(j);
        }
        for (int block = 0; block < 3; ++block) {
            // 253 is 31 * 8 + 5. The 256 frames after it start from the state that the tail left
            // behind.
            int const n = block == 1 ? 253 : 256; // a tail of five frames
            xa.assign(std::size_t(count), std::vector<float>(std::size_t(n)));
            // Voice j runs at j + 1 times the base frequency, so results that land in the wrong
            // lane cannot match.
            for (int j = 0; j < count; ++j)
                for (int i = 0; i < n; ++i)
                    xa[std::size_t(j)][std::size_t(i)] = std::sin(0.1f * float(i * (j + 1) + block));
            xb = xa;
            DSP::Lowpass1* pa[8];
            DSP::Lowpass1* pb[8];
            float* ba[8];
            float* bb[8];
            for (int j = 0; j < count; ++j) {
                pa[j] = a[std::size_t(j)].get();
                pb[j] = b[std::size_t(j)].get();
                ba[j] = xa[std::size_t(j)].data();
                bb[j] = xb[std::size_t(j)].data();
            }
            // The first argument selects the path, 8 lanes or 1. Both work in place, hence the
            // separate copies of the input.
            DSP::processLowpassGroupWidth(8, pa, ba, count, n, 1.0f / float(n), cuts);
            DSP::processLowpassGroupWidth(1, pb, bb, count, n, 1.0f / float(n), cuts);
            for (int j = 0; j < count; ++j) {
                EXPECT_EQ(xa[std::size_t(j)], xb[std::size_t(j)]) << count << " " << j;
                EXPECT_EQ(a[std::size_t(j)]->state, b[std::size_t(j)]->state);
                EXPECT_EQ(a[std::size_t(j)]->noiseIndex, b[std::size_t(j)]->noiseIndex);
            }
        }
    }
}

// A source whose reflections are switched off mid-run fades them out over
// the 40 ms ramp (960 frames at half rate, counted in full-rate frames) and
// then sounds exactly like a twin whose reflections were never on.
TEST(ErVoices, ReflectionsSwitchedOffFadeOut)
{
    std::unique_ptr<SpatialiserImpl> sources[2];
    std::vector<ReflectionInfo> const p = points(20, 0.7f);
    for (auto& s : sources) {
        s = SpatTest::makeSource(512, PannerType::Ambisonic, AmbisonicsFormat::AmbiX3rd, PannerType::Ambisonic,
                                 AmbisonicsFormat::AmbiX3rd);
        s->setImagePoints(p.data(), 20, 0.9f);
        s->updatePosition(30.0f, 0.0f, 2.0f);
    }
    sources[1]->toggleReflections(false);
    std::vector<float> in(512), withReflections(512 * 16), without(512 * 16);
    // Renders one block from each source and returns the energy of their difference; the direct
    // sound cancels, leaving the reflections. Each call advances both sources, so it must run once
    // per block. The buffers are cleared because processAndSum adds to them.
    auto difference = [&] {
        std::fill(withReflections.begin(), withReflections.end(), 0.0f);
        std::fill(without.begin(), without.end(), 0.0f);
        EXPECT_EQ(sources[0]->processAndSum(in.data(), withReflections.data(), 512), 0);
        EXPECT_EQ(sources[1]->processAndSum(in.data(), without.data(), 512), 0);
        double energy = 0.0;
        for (std::size_t i = 0; i < without.size(); ++i)
            energy += double(withReflections[i] - without[i]) * double(withReflections[i] - without[i]);
        return energy;
    };
    double on = 0.0;
    for (int b = 0; b < 12; ++b) {
        for (int i = 0; i < 512; ++i)
            in[std::size_t(i)] = std::sin(0.05f * float(b * 512 + i));
        on = difference();
    }
    EXPECT_GT(on, 0.0);
    EXPECT_EQ(sources[0]->earlyReflections->getStateGain(), 1.0f);

    sources[0]->toggleReflections(false);
    double const fading = difference();
    EXPECT_GT(fading, 0.0);
    // One block of 512 frames takes the gain from 1 to 1 - 512 / 960 = 448 / 960. The next block
    // needs only 448 more, so it already renders at gain 0 and the difference is exactly zero from
    // there on.
    EXPECT_NEAR(sources[0]->earlyReflections->getStateGain(), 448.0f / 960.0f, 1e-6f);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(difference(), 0.0) << b;
        EXPECT_EQ(sources[0]->earlyReflections->getStateGain(), 0.0f);
    }
}

} // namespace

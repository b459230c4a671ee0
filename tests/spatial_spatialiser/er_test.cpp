/*
 * Tests the early reflection renderer, which gives each image point a voice with its own delay,
 * distance gain, filter and panner. Rig joins it to a delay line and a fade table: a block of
 * input goes into the line, and process reads it from there and writes the output channels.
 * setImagePoints sets direction, distance, level and delay of the voices, so some tests read these
 * straight after it. Others render several blocks first, so that fades and delays settle before
 * the sound is judged.
 */
#include "spatialiser_helpers.h"
#include "engine/spatial/Zv_Er.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_Table.h"
#include "engine/spatial/Zv_AmbiPanner.h"

namespace {

using namespace ZEV;

using SpatTest::kBlock;
using SpatTest::kRate;

// A delay line, a fade table and a half-rate first-order ambisonic renderer,
// wired the way a spatialiser wires them.
struct Rig {
    // The buffer has one channel per format channel but at least two, so the same rig also serves
    // stereo voices.
    explicit Rig(PannerType type = PannerType::Ambisonic, AmbisonicsFormat format = AmbisonicsFormat::AmbiX1st)
        : ring(500.0f, kRate)
        , table(1024)
        , out(kBlock, AMBI::getNumChannels(format) > 2 ? AMBI::getNumChannels(format) : 2)
        , silence(kBlock, 0.0f)
    {
        table.generateEqualPower();
        er = std::unique_ptr<Er>(new Er(kRate, kBlock, nullptr, ring, table, true, type, format));
    }

    // Writes one block into the delay line and renders it; returns channel c.
    std::vector<float> block(float const* in, bool on = true, int c = 0)
    {
        // process takes no input of its own, so the block must be in the delay line before the
        // call.
        ring.write(in, kBlock);
        er->process(out, kBlock, on);
        return std::vector<float>(out.channels[c], out.channels[c] + kBlock);
    }
    std::vector<float> silentBlock(bool on = true, int c = 0) { return block(silence.data(), on, c); }

    DSP::CircularBuffer ring;
    DSP::Table table;
    AudioBufferList out;
    std::vector<float> silence;
    // Declared last, so it is destroyed before the delay line and the table it works with.
    std::unique_ptr<Er> er;
};

ReflectionInfo at(float x, float y, float z, float level = 1.0f, float hf = 1.0f)
{
    ReflectionInfo r;
    r.imagePosition = { x, y, z };
    r.reflectionLevel = level;
    r.hfCutLevel = hf;
    r.order = 1;
    return r;
}

// The unchecked cast holds only for a rig built with ambisonic voices.
AmbiPanner& voicePanner(Er& er, int i) { return static_cast<AmbiPanner&>(*er.spats->panners[i]); }

// First-order SN3D gains of one direction (engine azimuth turns toward +x,
// ambisonic azimuth the other way): W, Y, Z, X.
std::vector<float> firstOrder(float azimuthDeg, float elevationDeg)
{
    // Engine azimuth 90, to the right, becomes -90 here, which gives Y = -1 and X = 0.
    double const a = -azimuthDeg * M_PI / 180.0, e = elevationDeg * M_PI / 180.0;
    return { 1.0f, float(std::sin(a) * std::cos(e)), float(std::sin(e)), float(std::cos(a) * std::cos(e)) };
}

TEST(EarlyReflections, DirectionDistanceAndDelayOfEachVoice)
{
    struct Case {
        ReflectionInfo point;
        bool useListener;
        ZvQuat listener;
        float azimuth, elevation, distance;
    };
    ZvQuat const identity {};
    // A quarter turn about the y axis. With it a point on +x lies straight ahead, and one on +z
    // lies at azimuth -90.
    ZvQuat const quarterTurn { 0.0f, 0.70710678f, 0.0f, 0.70710678f };
    // The last row has no zero coordinate: distance is the root of 9 + 16 + 144 = 13, azimuth
    // atan(3 / 12) and elevation asin(4 / 13).
    Case const cases[] = {
        { at(0, 0, 5), false, identity, 0, 0, 5 },
        { at(5, 0, 0), false, identity, 90, 0, 5 },
        { at(-5, 0, 0), false, identity, -90, 0, 5 },
        { at(0, 5, 0), false, identity, 0, 90, 5 },
        { at(5, 0, 0), true, quarterTurn, 0, 0, 5 },
        { at(0, 0, 5), true, quarterTurn, -90, 0, 5 },
        // Without useListener the listener's rotation is ignored.
        { at(5, 0, 0), false, quarterTurn, 90, 0, 5 },
        { at(3, 4, 12), false, identity, 14.036243f, 17.920213f, 13 },
    };
    for (Case const& c : cases) {
        Rig rig;
        // Set before the points, so that it is in force when their directions are worked out; no
        // block is rendered before the gains are read.
        rig.er->setListenerRotation(c.listener);
        ASSERT_EQ(rig.er->setImagePoints(&c.point, 1, 1.0f, 1.0f, 1.0f, c.useListener, {}), 0);
        // 0.001 · rate · distance · 1000 / 340 samples, truncated.
        EXPECT_EQ(rig.er->spats->delays[0]->targetDelay, int(kRate * 0.001f * c.distance * 2.9411764f));
        EXPECT_NEAR(rig.er->spats->attenuators[0]->distance, c.distance, 1e-4f);
        std::vector<float> const expected = firstOrder(c.azimuth, c.elevation);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(voicePanner(*rig.er, 0).rawGains[ch], expected[ch], 1e-4f)
                << "az " << c.azimuth << " el " << c.elevation << " ch " << ch;
    }
    Rig rig;
    ReflectionInfo const ahead = at(0, 0, 5);
    rig.er->setImagePoints(&ahead, 1, 1, 1, 1, false, {});
    // 48 samples per millisecond make 705.88, cut to 705. The delay counts full-rate samples
    // although the voices run at half rate.
    EXPECT_EQ(rig.er->spats->delays[0]->targetDelay, 705); // 14.705882 ms
}

TEST(EarlyReflections, VoiceLevelsCutsAndDirectivityRecord)
{
    Rig rig;
    ReflectionInfo points[2] = { at(1, 0, 4, 0.5f, 0.25f), at(-2, 1, 3, 1.0f, 1.0f) };
    points[0].sourceToReflectionPoint = { 0.3f, -0.2f, 0.9f };
    DirectionalFilterParams params;
    params.level = 0.7f;
    params.coneAngle = 90.0f;
    // A marker that no voice may keep: each voice takes its own vector from the source to its
    // reflection point instead.
    params.toListener = { 9.0f, 9.0f, 9.0f };
    params.forward = { 1.0f, 0.0f, 0.0f };
    ASSERT_EQ(rig.er->setImagePoints(points, 2, 0.8f, 0.6f, 0.5f, false, params), 0);
    // Level times the first factor, 0.5 · 0.8 = 0.4. The high-frequency value takes the second,
    // 0.25 · 0.6 = 0.15. The room gain of 0.5 is stored apart and is not part of either.
    EXPECT_FLOAT_EQ(rig.er->spats->voiceGains[0], 0.4f);
    EXPECT_FLOAT_EQ(rig.er->spats->hfCuts[0], 0.15f);
    EXPECT_FLOAT_EQ(rig.er->spats->voiceGains[1], 0.8f);
    EXPECT_FLOAT_EQ(rig.er->spats->hfCuts[1], 0.6f);
    // The listener vector comes from the point's sourceToReflectionPoint; forward, cone angle and
    // level are copied from the source.
    DirectionalFilterParams const& voice = rig.er->spats->directionalFilters[0]->params;
    EXPECT_EQ(voice.toListener.x, 0.3f);
    EXPECT_EQ(voice.toListener.y, -0.2f);
    EXPECT_EQ(voice.toListener.z, 0.9f);
    EXPECT_EQ(voice.forward.x, 1.0f);
    EXPECT_EQ(voice.coneAngle, 90.0f);
    EXPECT_EQ(voice.level, 0.7f);
    EXPECT_EQ(rig.er->roomGain, 0.5f);
    EXPECT_EQ(rig.er->numReflections, 2);
}

TEST(EarlyReflections, NullArrayCountZeroAndTooManyPoints)
{
    Rig rig;
    std::vector<float> tone(kBlock);
    for (int i = 0; i < kBlock; ++i)
        tone[i] = std::sin(0.05f * i);
    // Nothing before image points arrive.
    for (int b = 0; b < 4; ++b)
        for (float v : rig.block(tone.data()))
            ASSERT_EQ(v, 0.0f);

    ReflectionInfo const p = at(0, 0, 3);
    rig.er->setImagePoints(&p, 1, 1, 1, 1, false, {});
    float peak = 0.0f;
    for (int b = 0; b < 4; ++b)
        for (float v : rig.block(tone.data()))
            peak = std::max(peak, std::fabs(v));
    // Shows that the voice was sounding, so that the silence checked next means something.
    EXPECT_GT(peak, 0.05f);

    // The room model's "outside every room": silent from the next block on.
    EXPECT_EQ(rig.er->setImagePoints(nullptr, 0, 1, 1, 0, false, {}), -3);
    // The call reports -3 for the null array, yet it still takes effect: the count and the room
    // gain are both cleared.
    EXPECT_EQ(rig.er->numReflections, 0);
    EXPECT_EQ(rig.er->roomGain, 0.0f);
    for (float v : rig.block(tone.data()))
        ASSERT_EQ(v, 0.0f);

    // Only 70 voices exist.
    std::vector<ReflectionInfo> many(100, at(1, 1, 1));
    EXPECT_EQ(rig.er->setImagePoints(many.data(), 100, 1, 1, 1, false, {}), 0);
    // Points past the voice limit are dropped without an error code, and the first 70 are used.
    EXPECT_EQ(rig.er->numReflections, 70);
    rig.block(tone.data());
    EXPECT_EQ(rig.er->setPannerType(PannerType::Stereo), -1);
    // The refused change must leave the voices as they were; a stereo panner here would make this
    // cast null.
    EXPECT_NE(dynamic_cast<AmbiPanner*>(rig.er->spats->panners[0].get()), nullptr);
}

TEST(EarlyReflections, OnOffRampOf40MillisecondsAtHalfRate)
{
    Rig rig;
    // 40 ms at the half rate of 24000 is 960 steps.
    EXPECT_EQ(rig.er->stateRampLength, 960);
    rig.er->updateStateGainRamp(true, 512);
    // The first update from silence ends at 513, one more than its frame count; the second would
    // pass 960 and is held at 1.
    EXPECT_FLOAT_EQ(rig.er->getStateGain(), 513.0f / 960.0f);
    rig.er->updateStateGainRamp(true, 512);
    EXPECT_FLOAT_EQ(rig.er->getStateGain(), 1.0f);
    rig.er->updateStateGainRamp(false, 512);
    // Downwards it is 960 - 512 = 448. The next update would go below zero, so it stops at 0 and
    // the renderer turns inactive.
    EXPECT_FLOAT_EQ(rig.er->getStateGain(), 448.0f / 960.0f);
    rig.er->updateStateGainRamp(false, 512);
    EXPECT_EQ(rig.er->getStateGain(), 0.0f);
    EXPECT_FALSE(rig.er->active);

    // Switched off, a sounding renderer goes silent after one more block.
    Rig sounding;
    ReflectionInfo const p = at(0, 0, 2);
    sounding.er->setImagePoints(&p, 1, 1, 1, 1, false, {});
    std::vector<float> ones(kBlock, 1.0f);
    for (int b = 0; b < 20; ++b)
        sounding.block(ones.data());
    // The first block after switching off must still sound, since the gain ramps down and is not
    // cut.
    std::vector<float> const fading = sounding.block(ones.data(), false);
    EXPECT_GT(*std::max_element(fading.begin(), fading.end()), 0.01f);
    for (float v : sounding.block(ones.data(), false))
        ASSERT_EQ(v, 0.0f);
}

// A two-sample pulse after warm-up: the half-rate tap sees it once, the
// upsampler holds it for two output samples at half amplitude.
TEST(EarlyReflections, ReflectionAtFiveMetresArrivesWithItsLevel)
{
    Rig rig;
    ReflectionInfo const p = at(0, 0, 5, 0.6f);
    float const seed = 0.9f, roomGain = 0.8f;
    rig.er->setImagePoints(&p, 1, seed, 1.0f, roomGain, false, {});
    // Lets the voice's fade and delay settle, so that the pulse meets steady gains and a fixed
    // delay.
    for (int b = 0; b < 10; ++b)
        rig.silentBlock();

    std::vector<float> pulse(kBlock, 0.0f);
    int const start = 100;
    pulse[start] = pulse[start + 1] = 1.0f;
    std::vector<float> w = rig.block(pulse.data());
    // The pulse comes out near sample 100 + 705 = 805, in the second block; the third catches
    // anything late.
    for (int b = 0; b < 2; ++b) {
        std::vector<float> more = rig.silentBlock();
        w.insert(w.end(), more.begin(), more.end());
    }
    auto const peak = std::max_element(w.begin(), w.end());
    int const arrival = int(peak - w.begin()) - start;
    // Two samples of slack cover the half-rate grid, on which one step is two output samples.
    EXPECT_NEAR(arrival, 705, 2);
    // W gain 1, distance gain 1/5 under the default rolloff.
    float const expected = 0.5f * 0.6f * seed * roomGain * 0.2f;
    // 0.5 · 0.6 · 0.9 · 0.8 · 0.2 = 0.0432.
    EXPECT_NEAR(*peak, expected, expected * 0.01f);
    float sum = 0.0f;
    for (float v : w)
        sum += v;
    // The held pulse adds up to two samples of 0.0432, so 0.0864. A smeared or repeated pulse
    // could have the right peak but would change this sum.
    EXPECT_NEAR(sum, 2.0f * expected, expected * 0.02f);
}

TEST(EarlyReflections, HalfRateVoicesFillTheWholeBlockOnEveryChannel)
{
    Rig rig(PannerType::Ambisonic, AmbisonicsFormat::AmbiX3rd);
    EXPECT_EQ(rig.er->getNumChannels(), 16);
    ReflectionInfo const p = at(2, 1, 3);
    rig.er->setImagePoints(&p, 1, 1, 1, 1, false, {});
    std::vector<float> ones(kBlock, 1.0f);
    // Twenty blocks bring fades and delay to rest, so any unevenness left would come from the way
    // a block is filled.
    for (int b = 0; b < 20; ++b)
        rig.block(ones.data());
    EXPECT_EQ(rig.er->processingBlockSize, 256);
    for (int c = 0; c < 16; ++c) {
        // A steady input gives a steady output over all 512 samples.
        float const* ch = rig.out.channels[c];
        for (int i = 0; i < kBlock; ++i)
            ASSERT_NEAR(ch[i], ch[kBlock - 1], 1e-5f) << c << " " << i;
    }
    // An output of zeros would be steady too, so the level is checked as well.
    EXPECT_GT(std::fabs(rig.out.channels[0][kBlock - 1]), 0.01f);
}

TEST(EarlyReflections, StereoVoicesWriteTwoChannels)
{
    Rig rig(PannerType::Stereo, AmbisonicsFormat::AmbiX1st);
    // The first-order format would mean four channels; with stereo voices it does not set the
    // width.
    EXPECT_EQ(rig.er->getNumChannels(), 2);
    ReflectionInfo const right = at(3, 0, 0);
    rig.er->setImagePoints(&right, 1, 1, 1, 1, false, {});
    std::vector<float> ones(kBlock, 1.0f);
    for (int b = 0; b < 20; ++b)
        rig.block(ones.data());
    // A point on +x is at azimuth 90, where the pan law gives the left side nothing and the right
    // side full gain.
    EXPECT_NEAR(rig.out.channels[0][kBlock - 1], 0.0f, 1e-6f);
    EXPECT_GT(rig.out.channels[1][kBlock - 1], 0.1f);
}

} // namespace

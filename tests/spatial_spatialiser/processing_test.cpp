/*
 * Renders blocks through a spatialiser and checks samples, arrival times and status codes.
 * processInterleaved takes its length in samples over all input channels, while processAndSum
 * takes mono frames and adds to what the output holds. First-order output has four interleaved
 * channels, with W at offset 0. Tests that compare samples directly with the input first let the
 * panner's 100 ms fade-in pass through settledSource; the others start from a fresh source. A
 * block that does not fit is refused with -2, a panner change with -7, and the source keeps
 * working after either.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "spatialiser_helpers.h"

namespace {

using namespace ZEV;
using namespace SpatTest;

// A first-order source straight ahead at distance 1, without Doppler, whose
// panner has finished fading in: W carries the selected input unchanged.
std::unique_ptr<SpatialiserImpl> settledSource(int bufferSize = 512)
{
    // Doppler goes off so that the distance adds no delay and output frame i can be compared with
    // input frame i. The silent blocks cover more than the 4800 frames of the fade, for example
    // 4800 / 512 + 2 = 11 blocks or 5632 frames, and leave no sound behind in the source.
    auto s = makeSource(bufferSize);
    s->toggleDoppler(false);
    std::vector<float> in(2 * bufferSize, 0.0f), out(4 * bufferSize);
    for (int b = 0; b < 4800 / bufferSize + 2; ++b)
        s->processInterleaved(in.data(), out.data(), 2, 2 * bufferSize, Channel::Mix);
    return s;
}

// Left and right differ in frequency and level, so a swapped or wrongly mixed channel cannot pass.
std::vector<float> stereoInput(int frames)
{
    std::vector<float> in(2 * frames);
    for (int i = 0; i < frames; ++i) {
        in[2 * i] = std::sin(0.01f * i);
        in[2 * i + 1] = 0.5f * std::cos(0.037f * i);
    }
    return in;
}

TEST(SpatialiserProcessing, InputSelection)
{
    int const frames = 512;
    std::vector<float> const in = stereoInput(frames);
    struct Case {
        int numInputChannels;
        Channel channel;
    };
    // The mono rows ask for Right and Mix on purpose: with one input channel the selection has no
    // effect.
    Case const cases[] = { { 2, Channel::Mix }, { 2, Channel::Left }, { 2, Channel::Right }, { 1, Channel::Right },
                           { 1, Channel::Mix } };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numInputChannels << " channels, select " << int(c.channel));
        auto s = settledSource();
        std::vector<float> out(4 * frames);
        ASSERT_EQ(s->processInterleaved(in.data(), out.data(), c.numInputChannels, c.numInputChannels * frames,
                                        c.channel),
                  0);
        for (int i = 0; i < frames; ++i) {
            // Mono input reads the same array as consecutive samples. Mix scales the sum by
            // 0.707946, which is -3 dB; Left and Right serve directly as the offset within a
            // frame.
            float expected;
            if (c.numInputChannels == 1)
                expected = in[i];
            else if (c.channel == Channel::Mix)
                expected = (in[2 * i] + in[2 * i + 1]) * 0.707946f;
            else
                expected = in[2 * i + int(c.channel)];
            ASSERT_NEAR(out[4 * i], expected, 1e-6f) << i;
        }
    }
}

TEST(SpatialiserProcessing, OddSampleCountRendersWholeFrames)
{
    auto s = settledSource();
    std::vector<float> const in = stereoInput(512);
    std::vector<float> out(4 * 512, 7.0f);
    // 1023 samples in two channels make 511 whole frames, and the odd sample is dropped. Frame 510
    // is the last one written; the 7.0 filled in beforehand shows that nothing is stored beyond
    // it.
    ASSERT_EQ(s->processInterleaved(in.data(), out.data(), 2, 1023, Channel::Left), 0);
    EXPECT_NEAR(out[4 * 510], in[2 * 510], 1e-6f);
    for (int i = 4 * 511; i < 4 * 512; ++i)
        EXPECT_EQ(out[i], 7.0f) << "frame 511 is not rendered";
}

TEST(SpatialiserProcessing, ProcessAndSumAddsToTheMix)
{
    // Two sources with equal settings get the same input, one adding to the mix and the other
    // writing to a separate buffer. Twelve blocks take the comparison through the fade-in and past
    // it.
    auto a = makeSource();
    auto b = makeSource();
    for (auto* s : { a.get(), b.get() })
        s->updatePosition(40.0f, 10.0f, 3.0f);
    std::vector<float> in(512), mix(512 * 4), rendered(512 * 4);
    for (int block = 0; block < 12; ++block) {
        for (int i = 0; i < 512; ++i) {
            in[i] = std::sin(0.02f * (block * 512 + i));
            // Only one channel per frame is refilled, the rest keeps the sum of earlier blocks, so
            // the mix already holds sound when a adds to it. The copy in before is taken after
            // this step.
            mix[i * 4 + i % 4] = 0.25f * std::cos(0.003f * i);
        }
        std::vector<float> const before = mix;
        ASSERT_EQ(a->processAndSum(in.data(), mix.data(), 512), 0);
        ASSERT_EQ(b->processInterleaved(in.data(), rendered.data(), 1, 512, Channel::Left), 0);
        for (size_t i = 0; i < mix.size(); ++i)
            ASSERT_FLOAT_EQ(mix[i], before[i] + rendered[i]) << block << " " << i;
    }
}

TEST(SpatialiserProcessing, RefusesBlocksThatDoNotFit)
{
    auto s = makeSource(256);
    std::vector<float> in(2048, 0.1f), out(2048 * 4);
    EXPECT_EQ(s->processInterleaved(nullptr, out.data(), 1, 256, Channel::Left), -2);
    EXPECT_EQ(s->processInterleaved(in.data(), nullptr, 1, 256, Channel::Left), -2);
    EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 0, 256, Channel::Left), -2);
    EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 3, 256, Channel::Left), -2);
    // The limit is in frames: 257 mono samples and 514 stereo samples are both one frame more than
    // the 256 the source was built for.
    EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 1, 257, Channel::Left), -2);
    EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 2, 514, Channel::Left), -2);
    EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 1, -1, Channel::Left), -2);
    EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 2, 512, Channel::Mix), 0);
    // Channel value 2 is out of range for stereo input, but passes with mono, where the selection
    // is not used.
    EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 2, 512, static_cast<Channel>(2)), -2);
    EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 1, 256, static_cast<Channel>(2)), 0); // channel 0
    EXPECT_EQ(s->processAndSum(in.data(), out.data(), 257), -2);
    EXPECT_EQ(s->processAndSum(nullptr, out.data(), 256), -2);
    EXPECT_EQ(s->processAndSum(in.data(), out.data(), 0), 0);

    // The lists are built as (frames, channels). A first-order source needs four output channels,
    // so mono and stereo are too narrow, and tooShort fails once 101 frames are asked of its 100.
    AudioBufferList stereo(256, 2), mono(256, 1), wide(256, 4), tooShort(100, 4);
    EXPECT_EQ(s->preProcessing(stereo, wide, 2, 256, static_cast<Channel>(2)), -2);
    EXPECT_EQ(s->preProcessing(stereo, wide, 3, 256, Channel::Left), -2);
    EXPECT_EQ(s->preProcessing(stereo, mono, 1, 256, Channel::Left), -2);
    EXPECT_EQ(s->preProcessing(stereo, tooShort, 1, 101, Channel::Left), -2);
    EXPECT_EQ(s->processSpatialisation(mono, stereo, 256), -2); // fewer channels than the output
    EXPECT_EQ(s->processSpatialisation(mono, tooShort, 101), -2);
    EXPECT_EQ(s->processSpatialisation(mono, wide, 257), -2);
    EXPECT_EQ(s->processSpatialisation(mono, wide, 256), 0);

    // A missing output channel: nothing is written into the delay line.
    int const writeIndex = s->delayLine->writeIndex;
    // The pointer is put back after the two refusals, because the final call needs a complete list
    // to succeed.
    float* kept = wide.channels[1];
    wide.channels[1] = nullptr;
    EXPECT_EQ(s->preProcessing(stereo, wide, 2, 256, Channel::Mix), -2);
    EXPECT_EQ(s->processSpatialisation(mono, wide, 256), -2);
    wide.channels[1] = kept;
    EXPECT_EQ(s->delayLine->writeIndex, writeIndex);
    // This accepted call moves the write index, which shows that the unchanged index above really
    // came from the refusal.
    EXPECT_EQ(s->preProcessing(stereo, wide, 2, 256, Channel::Mix), 0);
    EXPECT_NE(s->delayLine->writeIndex, writeIndex);
}

// The second panner no longer plays the source from straight ahead while
// the first fades in: a source to the right has nothing on X (front-back).
TEST(SpatialiserProcessing, NewSourceIsHeardOnlyFromItsDirection)
{
    // render returns one channel, so a second source with the same settings supplies X at offset 3
    // while the first supplies W.
    auto s = makeSource();
    s->toggleDoppler(false);
    s->updatePosition(90.0f, 0.0f, 1.0f);
    std::vector<float> ones(512 * 12, 1.0f);
    std::vector<float> const w = render(*s, ones, 512, 0);
    auto t = makeSource();
    t->toggleDoppler(false);
    t->updatePosition(90.0f, 0.0f, 1.0f);
    std::vector<float> const x = render(*t, ones, 512, 3);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(x[i], 0.0f, 1e-6f) << i;
    // W fades in over the first panner's 100 ms and then holds.
    EXPECT_LT(w[511], 0.2f);
    // With blocks of 512 the fade takes ten blocks, ending at frame 5120. Frame 5400 lies beyond
    // that, so W must have reached the full input level.
    EXPECT_NEAR(w[4800 + 600], 1.0f, 1e-6f);
    for (size_t i = 1; i < 4800; ++i)
        ASSERT_GE(w[i] + 1e-6f, w[i - 1]) << i;
}

TEST(SpatialiserProcessing, PannerTypeFourNeverChanges)
{
    auto ambi = settledSource();
    // The setters only record the wanted type; the update calls attempt the change and report it.
    // The block rendered afterwards runs with the refused request still pending, so it must leave
    // the panner alone as well.
    ambi->setSourcePannerType(PannerType::HrtfStandard);
    ambi->setRoomPannerType(PannerType::Stereo);
    EXPECT_EQ(ambi->updateSourcePannerType(), -7);
    EXPECT_EQ(ambi->updateRoomPannerType(), -7);
    std::vector<float> in(512), out(512 * 4);
    ambi->processInterleaved(in.data(), out.data(), 1, 512, Channel::Left);
    EXPECT_EQ(ambi->activeSourcePannerType, PannerType::Ambisonic);
    EXPECT_EQ(ambi->activeRoomPannerType, PannerType::Ambisonic);
    EXPECT_TRUE(ambi->pannerA->isDspStateActive());

    auto stereo = makeSource(512, PannerType::Stereo, AmbisonicsFormat::AmbiX1st, PannerType::Stereo);
    // The refusal holds in the other direction too: a stereo source cannot become ambisonic.
    stereo->setSourcePannerType(PannerType::Ambisonic);
    EXPECT_EQ(stereo->updateSourcePannerType(), -7);
    std::vector<float> out2(512 * 2);
    stereo->processInterleaved(in.data(), out2.data(), 1, 512, Channel::Left);
    EXPECT_EQ(stereo->activeSourcePannerType, PannerType::Stereo);
    // The room renderer keeps its voices whatever the type asked for.
    stereo->setRoomPannerType(PannerType::Approx);
    // -1 is returned although the new type is recorded as active, unlike the -7 cases, where the
    // old type stays.
    EXPECT_EQ(stereo->updateRoomPannerType(), -1);
    EXPECT_EQ(stereo->activeRoomPannerType, PannerType::Approx);
}

// Without its table an HRTF panner cannot be built on the audio thread: the
// change is refused and the old panner keeps playing.
TEST(SpatialiserProcessing, RefusesAnHrtfPannerWithoutItsTable)
{
    // No shared data is passed, so there is no table for any of the three types, the value 9
    // included. The unchanged pointer shows that the playing panner was not rebuilt, and the block
    // still returns 0.
    auto s = makeSource(512, PannerType::Stereo, AmbisonicsFormat::AmbiX1st, PannerType::Stereo);
    Panner* const before = s->pannerA.get();
    std::vector<float> in(512, 0.5f), out(512 * 2);
    for (PannerType t : { PannerType::HrtfStandard, PannerType::HrtfHq, static_cast<PannerType>(9) }) {
        s->setSourcePannerType(t);
        EXPECT_EQ(s->updateSourcePannerType(), -7);
        EXPECT_EQ(s->processInterleaved(in.data(), out.data(), 1, 512, Channel::Left), 0);
        EXPECT_EQ(s->activeSourcePannerType, PannerType::Stereo);
        EXPECT_EQ(s->pannerA.get(), before);
        EXPECT_TRUE(s->pannerA->isDspStateActive());
    }
}

// A reflection handed in by the room model at 5 m from the origin, after the
// direct sound's 34 m: both arrive where their path lengths say.
TEST(SpatialiserProcessing, DirectSoundAndReflectionArriveOnTime)
{
    auto s = makeSource();
    s->updatePosition(0.0f, 0.0f, 34.0f);
    ReflectionInfo const r = reflectionAt(0.0f, 0.0f, 5.0f, 0.6f);
    ASSERT_EQ(s->setImagePoints(&r, 1, 0.8f), 0);
    std::vector<float> input(512 * 40, 0.0f);
    // Twenty blocks let the fades finish before the click. The extra 77 frames put it inside a
    // block, so arrival times cannot be right merely by block alignment.
    int const start = 512 * 20 + 77;
    input[start] = input[start + 1] = 1.0f;
    std::vector<float> const w = render(*s, input, 512, 0);

    // The search windows keep the two arrivals apart: the first 2000 frames hold only the
    // reflection, frames 4000 to 6000 only the direct sound.
    auto peakIn = [&](int from, int to) {
        return std::max_element(w.begin() + from, w.begin() + to);
    };
    auto const reflection = peakIn(start, start + 2000);
    // 34 m in 4800 frames at 48 kHz means 340 m/s, so 5 m takes 5 / 340 * 48000, or about 705.9
    // frames.
    EXPECT_NEAR(int(reflection - w.begin()) - start, 705, 2);
    // The point's 0.6, the room gain 0.8 and the distance 5 combine with a further factor of 0.5
    // to 0.048.
    float const expectedReflection = 0.5f * 0.6f * 0.8f / 5.0f;
    EXPECT_NEAR(*reflection, expectedReflection, 0.01f * expectedReflection);

    auto const direct = peakIn(start + 4000, start + 6000);
    EXPECT_NEAR(int(direct - w.begin()) - start, 4800, 1);
    EXPECT_NEAR(*direct, 1.0f / 34.0f, 1e-4f);

    // Reflections switched off fade out over one block, then only the direct sound remains.
    s->toggleReflections(false);
    // The ramp lasts 960 frames, so one block of 512 leaves the gain at 448 / 960 and the second
    // brings it to exactly 0.
    std::vector<float> silence(512 * 2, 0.0f);
    render(*s, silence, 512, 0);
    EXPECT_EQ(s->earlyReflections->getStateGain(), 0.0f);
}

} // namespace

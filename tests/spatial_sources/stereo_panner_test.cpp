/*
 * Checks the two-channel panner: its gains around the circle, its block and fade lengths, the ramp
 * after a change of direction, refused buffers and the on/off fade. A direction set by setAziEle
 * reaches the sound through process, which ramps from the previous gains over one block, so tests
 * that need steady gains render once before they measure. The on/off fade is separate:
 * checkDspState moves it, isRunning reports it, and applyXFadeGain scales what process has
 * written.
 */
#include "SourcesTestConstants.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_StereoPanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ZEV;

using SourcesTest::kPi;

// A block of ones rendered twice: the second block carries the steady gains.
std::vector<float> steadyGains(float azimuth, float elevation)
{
    // A new panner ramps from gain 1 on both sides, so the first block is rendered only to reach
    // the set gains.
    StereoPanner p(48000.0f, 64, false);
    p.setAziEle(azimuth, elevation);
    AudioBufferList in(64, 1), out(64, 2);
    std::fill(in.channels[0], in.channels[0] + 64, 1.0f);
    EXPECT_EQ(p.process(in, out, 64, 0), 0);
    EXPECT_EQ(p.process(in, out, 64, 0), 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(out.channels[c][i], out.channels[c][0]);
    return { out.channels[0][0], out.channels[1][0] };
}

TEST(StereoPanner, EqualPowerGainsOfTheAzimuth)
{
    double const c45 = std::sqrt(0.5), s22 = std::sin(kPi / 8), c22 = std::cos(kPi / 8);
    struct Case {
        float azimuth;
        double left, right;
    };
    // In front the pan angle is (azimuth + 90) / 2, with left its cosine and right its sine: 45
    // gives 67.5 degrees, so 0.383 left and 0.924 right. Directions behind mirror onto the front,
    // so 135 equals 45.
    for (Case c : { Case { 0, c45, c45 }, Case { 90, 0, 1 }, Case { -90, 1, 0 }, Case { 45, s22, c22 },
             Case { -45, c22, s22 }, Case { 135, s22, c22 }, Case { -135, c22, s22 }, Case { 180, c45, c45 },
             Case { -180, c45, c45 } }) {
        for (float elevation : { 0.0f, 60.0f, -90.0f }) {
            std::vector<float> const g = steadyGains(c.azimuth, elevation);
            EXPECT_NEAR(g[0], c.left, 1e-6) << c.azimuth << " " << elevation;
            EXPECT_NEAR(g[1], c.right, 1e-6) << c.azimuth << " " << elevation;
            // The tolerance above would accept a tiny negative gain, which a rounded cosine near
            // 90 degrees can give, so the sign is checked on its own.
            EXPECT_GE(g[0], 0.0f);
            EXPECT_GE(g[1], 0.0f);
        }
    }
    // Constant power everywhere, and the pan law is continuous over the circle.
    StereoPanner p(48000.0f, 16, false);
    float previousRight = 0.0f;
    for (int a = -180; a <= 180; ++a) {
        p.setAziEle(float(a), 0.0f);
        EXPECT_NEAR(p.leftGain * p.leftGain + p.rightGain * p.rightGain, 1.0f, 1e-6f) << a;
        if (a > -180) {
            // One degree of azimuth turns the pan angle by half a degree, which changes the gain
            // by at most about 0.009, so 0.02 leaves room but still catches a jump.
            EXPECT_NEAR(p.rightGain, previousRight, 0.02f) << a;
        }
        previousRight = p.rightGain;
    }
    p.setSpread(1.0f);
    EXPECT_NEAR(p.leftGain, c45, 1e-6);
}

TEST(StereoPanner, BlockLengthAndFadeLengthAtHalfRate)
{
    StereoPanner full(48000.0f, 513, false), half(48000.0f, 513, true);
    EXPECT_EQ(full.bufferSize, 513);
    // Half of 513 is cut to 256.
    EXPECT_EQ(half.bufferSize, 256);
    EXPECT_EQ(full.crossFader.rampLength, 4800);
    EXPECT_EQ(half.crossFader.rampLength, 2400);
    EXPECT_EQ(StereoPanner(44100.0f, 64, false).crossFader.rampLength, 4410);
    // A tenth of a second at 5 Hz is half a sample; the fade keeps at least one.
    EXPECT_EQ(StereoPanner(5.0f, 64, false).crossFader.rampLength, 1);

    // Halving a one-frame block leaves 0 frames, refused like a size of 0; two frames leave 1 and
    // pass.
    EXPECT_THROW(StereoPanner(48000.0f, 1, true), BufferSizeException);
    EXPECT_THROW(StereoPanner(48000.0f, 0, false), BufferSizeException);
    EXPECT_NO_THROW(StereoPanner(48000.0f, 2, true));
}

TEST(StereoPanner, DirectionChangeFadesOverOneBlock)
{
    StereoPanner p(48000.0f, 8, false);
    AudioBufferList in(8, 1), out(8, 2);
    std::fill(in.channels[0], in.channels[0] + 8, 2.0f);
    p.setAziEle(0.0f, 0.0f);
    p.process(in, out, 8, 0);
    p.process(in, out, 8, 0);
    float const centre = std::sin(0.25f * 3.1415927f);
    p.setAziEle(90.0f, 0.0f);
    p.process(in, out, 8, 0);
    // From the old gains on the first frame to the new ones on the last.
    for (int i = 0; i < 8; ++i) {
        float const t = i / 7.0f;
        EXPECT_NEAR(out.channels[0][i], 2.0f * centre * (1 - t), 1e-5f) << i;
        EXPECT_NEAR(out.channels[1][i], 2.0f * (centre + (1 - centre) * t), 1e-5f) << i;
    }
    p.process(in, out, 8, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(out.channels[0][i], 0.0f, 1e-7f);
        EXPECT_EQ(out.channels[1][i], 2.0f);
    }
}

TEST(StereoPanner, NullChannelsReturnMinusTwoAndWriteNothing)
{
    StereoPanner p(48000.0f, 4, false);
    float source[4] = { 1, 1, 1, 1 }, left[4] = { 7, 7, 7, 7 }, right[4] = { 7, 7, 7, 7 };
    float* noInput[1] = { nullptr };
    float* input[1] = { source };
    float* noLeft[2] = { nullptr, right };
    float* noRight[2] = { left, nullptr };
    float* both[2] = { left, right };
    AudioBufferList missingIn(noInput, 4, 1), in(input, 4, 1);
    AudioBufferList missingLeft(noLeft, 4, 2), missingRight(noRight, 4, 2), out(both, 4, 2);
    EXPECT_EQ(p.process(missingIn, out, 4, 0), -2);
    EXPECT_EQ(p.process(in, missingLeft, 4, 0), -2);
    EXPECT_EQ(p.process(in, missingRight, 4, 0), -2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(left[i], 7.0f);
        EXPECT_EQ(right[i], 7.0f);
    }
    // The refused calls have not used up the first ramp, so this one still begins at the starting
    // gain.
    EXPECT_EQ(p.process(in, out, 4, 0), 0);
    EXPECT_EQ(left[0], 1.0f); // a new panner starts at gain 1 on both sides
}

// The owner's protocol: check the fade, skip a silent panner, else render and scale.
int renderFaded(Panner& p, AudioBufferList const& in, AudioBufferList& out, int numChannels, int numFrames)
{
    // The fade state must advance before isRunning is asked, because a toggle shows there only
    // after this check.
    p.checkDspState(p.isDspStateActive(), numFrames);
    if (!p.isRunning()) {
        for (int c = 0; c < numChannels; ++c)
            std::fill(out.channels[c], out.channels[c] + numFrames, 0.0f);
        return 0;
    }
    int const status = p.process(in, out, numFrames, 0);
    p.applyXFadeGain(out, numChannels, numFrames);
    return status;
}

TEST(StereoPanner, CrossFadeProtocolFadesInAndOut)
{
    StereoPanner p(1000.0f, 25, false); // fade of 100 samples, 4 blocks
    AudioBufferList in(25, 1), out(25, 2);
    std::fill(in.channels[0], in.channels[0] + 25, 1.0f);
    p.setAziEle(-90.0f, 0.0f);
    // Gets the ramp from the starting gains over with, so later blocks show the fade alone: left
    // 1, right exactly 0.
    p.process(in, out, 25, 0);

    EXPECT_FALSE(p.isRunning());
    out.channels[0][0] = 5.0f;
    EXPECT_EQ(renderFaded(p, in, out, 2, 25), 0);
    EXPECT_EQ(out.channels[0][0], 0.0f); // off: zeroed, not rendered

    p.toggleDspState(true);
    EXPECT_TRUE(p.isDspStateActive());
    EXPECT_FALSE(p.isRunning()); // follows at the next check
    for (float expected : { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f }) {
        renderFaded(p, in, out, 2, 25);
        EXPECT_TRUE(p.isRunning());
        EXPECT_FLOAT_EQ(out.channels[0][24], expected);
        EXPECT_EQ(out.channels[1][24], 0.0f);
    }
    p.toggleDspState(false);
    // Each check takes 25 of the 100 samples off; the fourth reaches 0 and stops the panner, so
    // that block is zeroed.
    for (float expected : { 0.75f, 0.5f, 0.25f }) {
        renderFaded(p, in, out, 2, 25);
        EXPECT_FLOAT_EQ(out.channels[0][0], expected);
    }
    renderFaded(p, in, out, 2, 25);
    EXPECT_FALSE(p.isRunning());
    EXPECT_EQ(out.channels[0][0], 0.0f);
}

} // namespace

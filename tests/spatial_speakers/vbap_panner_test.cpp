/*
 * Checks how the 18-speaker panner turns an azimuth and elevation into speaker gains and how it
 * mixes audio with them. The tests feed directions through setAziEle, then read the panner's
 * public state or the output of process and processVBAPSpeakers. A direction reaches the gains
 * through an average over ten entries, so tests that need a settled direction send it ten times,
 * and others rely on the straight-ahead entries still in the history. The helpers convert speaker
 * vectors to angles, copy the gains and sum their squares.
 */
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_SpeakerLayouts.h"
#include "engine/spatial/Zv_VbapPanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace ZEV;

constexpr double kRadToDeg = 57.29577951308232;
constexpr int kSpeakers18 = 18;

struct AziEle {
    float azimuth;
    float elevation;
};

// Direction of a table vector (x right, y front, z up) in degrees.
AziEle aziEleOf(ZvVector v)
{
    // With x as the first argument of atan2 below, straight ahead is azimuth 0 and right is +90:
    // (1, 0, 0) gives 90. A vector straight up has horizontal 0 and gives azimuth 0, elevation 90,
    // with no division by zero.
    double const horizontal = std::sqrt(double(v.x) * v.x + double(v.y) * v.y);
    return { float(std::atan2(v.x, v.y) * kRadToDeg), float(std::atan2(v.z, horizontal) * kRadToDeg) };
}

std::vector<double> gainsOf(VbapPanner const& p)
{
    // Widening float to double is exact, so comparing two of these vectors with EXPECT_EQ still
    // compares the panner's own values.
    std::vector<double> g(kSpeakers18);
    for (int s = 0; s < kSpeakers18; ++s)
        g[s] = p.targetGains[s];
    return g;
}

double sumOfSquares(std::vector<double> const& g)
{
    double sum = 0.0;
    for (double v : g)
        sum += v * v;
    return sum;
}

void pointTenTimes(VbapPanner& p, AziEle d)
{
    // Ten calls fill the whole history, so nothing of the starting direction or of earlier calls
    // is left in the average.
    for (int i = 0; i < 10; ++i)
        p.setAziEle(d.azimuth, d.elevation);
}

TEST(VbapPanner, StartsStraightAheadOnTheFrontSpeaker)
{
    VbapPanner p(SpeakerConfiguration::Layout18);
    EXPECT_EQ(p.numSpeakers, 18);
    EXPECT_EQ(p.numTriangles, 32);
    ASSERT_EQ(p.numActiveSpeakers, 6);
    // Six entries count as active although a triangle has three corners. The last three stay at
    // speaker 0, whose gain is zero here.
    int const expected[6] = { 1, 9, 2, 0, 0, 0 };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(p.activeSpeakers[k], expected[k]) << k;

    std::vector<double> const g = gainsOf(p);
    EXPECT_NEAR(g[2], 1.0, 1e-6);
    EXPECT_NEAR(g[1], 0.0, 1e-6);
    EXPECT_NEAR(g[9], 0.0, 1e-6);
    // Speakers outside the triangle must hold exactly zero. The corners 1, 2 and 9 come out of
    // arithmetic and get a tolerance.
    for (int s : { 0, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17 })
        EXPECT_EQ(g[s], 0.0) << s;
    EXPECT_NEAR(sumOfSquares(g), 1.0, 1e-6);
}

TEST(VbapPanner, TenCallsTowardsASpeakerGiveItAllTheGain)
{
    // A speaker can be a corner of several triangles. Whichever one the panner picks, the source
    // sits on that corner, so the expected gains do not depend on the choice.
    for (int target = 0; target < kSpeakers18; ++target) {
        VbapPanner p(SpeakerConfiguration::Layout18);
        pointTenTimes(p, aziEleOf(speakerArray18[target]));
        std::vector<double> const g = gainsOf(p);
        for (int s = 0; s < kSpeakers18; ++s)
            EXPECT_NEAR(g[s], s == target ? 1.0 : 0.0, 1e-6) << "target " << target << " speaker " << s;
    }
}

// Independent check of the panning law: for any direction the three gains
// are non-negative, have unit power, and their weighted speaker directions
// point along the source direction.
TEST(VbapPanner, GainsRebuildTheSourceDirection)
{
    // The fixed seed repeats the same 300 directions on every run. Taking the arcsine of a uniform
    // height spreads them evenly over the sphere, where uniform elevations would crowd the poles.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> azimuths(-180.0f, 180.0f), heights(-1.0f, 1.0f);
    for (int trial = 0; trial < 300; ++trial) {
        AziEle const d { azimuths(rng), float(std::asin(heights(rng)) * kRadToDeg) };
        VbapPanner p(SpeakerConfiguration::Layout18);
        pointTenTimes(p, d);
        std::vector<double> const g = gainsOf(p);
        EXPECT_NEAR(sumOfSquares(g), 1.0, 1e-5);

        double sum[3] = {};
        int used = 0;
        for (int s = 0; s < kSpeakers18; ++s) {
            // On a triangle edge a gain is zero in theory, so rounding may leave it slightly
            // below.
            EXPECT_GE(g[s], -1e-5);
            used += g[s] != 0.0;
            sum[0] += g[s] * speakerArray18[s].x;
            sum[1] += g[s] * speakerArray18[s].y;
            sum[2] += g[s] * speakerArray18[s].z;
        }
        EXPECT_LE(used, 3);
        // Unit power does not make the weighted sum a unit vector, so its length is divided out
        // before the comparison.
        double const length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        double const az = d.azimuth / kRadToDeg, el = d.elevation / kRadToDeg;
        // The inverse of aziEleOf: azimuth 90, elevation 0 gives (1, 0, 0).
        double const u[3] = { std::cos(el) * std::sin(az), std::cos(el) * std::cos(az), std::sin(el) };
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(sum[axis] / length, u[axis], 1e-4) << "azimuth " << d.azimuth << " elevation " << d.elevation;
    }
}

TEST(VbapPanner, OneCallMovesTheAverageATenth)
{
    VbapPanner p(SpeakerConfiguration::Layout18);
    p.setAziEle(90.0f, 0.0f);
    // Nine entries still point ahead and one points right, so the sum is (1, 9, 0) and a tenth of
    // it is (0.1, 0.9, 0).
    EXPECT_NEAR(p.directionSum[0] * 0.1, 0.1, 1e-6);
    EXPECT_NEAR(p.directionSum[1] * 0.1, 0.9, 1e-6);
    EXPECT_NEAR(p.directionSum[2] * 0.1, 0.0, 1e-6);
    // (0.1, 0.9, 0) lies between speakers 1 (45 degrees) and 2 (ahead).
    std::vector<double> const g = gainsOf(p);
    double const r2 = std::sqrt(0.5);
    // Speaker 1 is (r2, r2, 0) and speaker 2 is (0, 1, 0). The x part fixes g1 = 0.141, which also
    // adds 0.1 to y and leaves g2 = 0.8. Scaled to unit power they become about 0.174 and 0.985.
    double const g1 = 0.1 / r2, g2 = 0.9 - 0.1; // g1 * s1 + g2 * s2 = (0.1, 0.9, 0)
    double const norm = std::sqrt(g1 * g1 + g2 * g2);
    EXPECT_NEAR(g[1], g1 / norm, 1e-5);
    EXPECT_NEAR(g[2], g2 / norm, 1e-5);
    EXPECT_NEAR(g[0], 0.0, 1e-6);
}

TEST(VbapPanner, DirectionsThatCancelKeepThePreviousGains)
{
    VbapPanner p(SpeakerConfiguration::Layout18);
    // Five calls right and four left leave one starting entry in the history, so the sum is about
    // (1, 1, 0) and still has a direction.
    for (int i = 0; i < 9; ++i)
        p.setAziEle(i % 2 == 0 ? 90.0f : -90.0f, 0.0f);
    std::vector<double> const before = gainsOf(p);
    int active[6];
    std::copy(p.activeSpeakers, p.activeSpeakers + 6, active);
    int const numActive = p.numActiveSpeakers;

    p.setAziEle(-90.0f, 0.0f); // five right, five left: the average is zero
    EXPECT_EQ(gainsOf(p), before);
    EXPECT_EQ(p.numActiveSpeakers, numActive);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(p.activeSpeakers[k], active[k]);
    EXPECT_NEAR(sumOfSquares(before), 1.0, 1e-6);
}

TEST(VbapPanner, NonFiniteAnglesAreIgnored)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    VbapPanner p(SpeakerConfiguration::Layout18);
    std::vector<double> const before = gainsOf(p);
    // A refused angle must not use up a history slot, hence the index check below. A NaN or
    // infinity left in directionSum would also keep the ten good calls from settling on speaker 4.
    for (AziEle bad : { AziEle { nan, 0.0f }, AziEle { 0.0f, nan }, AziEle { inf, 0.0f }, AziEle { 0.0f, -inf } })
        p.setAziEle(bad.azimuth, bad.elevation);
    EXPECT_EQ(gainsOf(p), before);
    EXPECT_EQ(p.historyIndex, 1);

    pointTenTimes(p, aziEleOf(speakerArray18[4]));
    EXPECT_NEAR(p.targetGains[4], 1.0, 1e-6);
}

TEST(VbapPanner, RefusesLayoutsWithoutTriangles)
{
    // The constructor itself must throw, so no panner object comes to exist for such a layout.
    for (int c : { -1, 1, 2, 3, 4, 5, 6, 1000 })
        EXPECT_THROW(VbapPanner(static_cast<SpeakerConfiguration>(c)), BadSpeakerConfigurationException) << c;
}

// The panner adds into the outputs of its active speakers, with the gains
// set before the block and no ramp.
TEST(VbapPanner, ProcessAddsTheSourceIntoTheActiveSpeakers)
{
    // An odd count that is no multiple of four also covers the frames left over after any loop
    // that works in groups.
    constexpr int kFrames = 37;
    VbapPanner p(SpeakerConfiguration::Layout18);
    p.setAziEle(90.0f, 0.0f);
    std::vector<double> const g = gainsOf(p);
    AudioBufferList in(kFrames, 2), out(kFrames, kSpeakers18);
    for (int i = 0; i < kFrames; ++i)
        in.channels[1][i] = 0.5f + 0.01f * i;

    // Two calls on the same output tell adding from overwriting: the expected factor is 2, where
    // overwriting would give 1. The last argument picks input channel 1; channel 0 is not filled.
    EXPECT_EQ(p.process(in, out, kFrames, 1), 0);
    EXPECT_EQ(p.process(in, out, kFrames, 1), 0);
    for (int s = 0; s < kSpeakers18; ++s)
        for (int i = 0; i < kFrames; ++i)
            EXPECT_FLOAT_EQ(out.channels[s][i], float(2.0 * g[s] * in.channels[1][i])) << s << " " << i;
    for (int s = 0; s < kSpeakers18; ++s)
        EXPECT_EQ(p.previousGains[s], p.targetGains[s]);
}

TEST(VbapPanner, ProcessVbapSpeakersInterleavesTheActiveSpeakers)
{
    constexpr int kFrames = 5;
    VbapPanner p(SpeakerConfiguration::Layout18);
    pointTenTimes(p, AziEle { 20.0f, 10.0f });
    float const in[kFrames] = { 1.0f, -2.0f, 3.0f, 0.5f, 0.25f };
    // The fill value shows that samples are written and not added. Frames are interleaved with a
    // stride of count: with six speakers, frame 2 of entry 1 lies at 2 * 6 + 1 = 13.
    std::vector<float> out(kFrames * 6, -7.0f);
    int indices[6] = { -1, -1, -1, -1, -1, -1 };
    int count = 0;
    p.processVBAPSpeakers(in, count, indices, out.data(), kFrames);
    ASSERT_EQ(count, p.numActiveSpeakers);
    for (int k = 0; k < count; ++k) {
        EXPECT_EQ(indices[k], p.activeSpeakers[k]);
        for (int i = 0; i < kFrames; ++i)
            EXPECT_EQ(out[i * count + k], in[i] * p.targetGains[indices[k]]);
    }

    int zeroCount = 0;
    int zeroIndices[6] = { -1, -1, -1, -1, -1, -1 };
    // With zero frames the count and the indices are still reported but no sample is written, so
    // one float is enough as the output.
    float untouched = -7.0f;
    p.processVBAPSpeakers(in, zeroCount, zeroIndices, &untouched, 0);
    EXPECT_EQ(zeroCount, count);
    EXPECT_EQ(zeroIndices[0], indices[0]);
    EXPECT_EQ(untouched, -7.0f);
}

TEST(VbapPanner, SpreadAndSourceGainChangeNothing)
{
    constexpr int kFrames = 16;
    AudioBufferList in(kFrames, 1), plain(kFrames, kSpeakers18), changed(kFrames, kSpeakers18);
    for (int i = 0; i < kFrames; ++i)
        in.channels[0][i] = float(i) - 3.0f;
    // Both panners get the same direction and only b gets a spread and a source gain, so exact
    // equality shows that neither setting reaches the output.
    VbapPanner a(SpeakerConfiguration::Layout18), b(SpeakerConfiguration::Layout18);
    a.setAziEle(-60.0f, 30.0f);
    b.setAziEle(-60.0f, 30.0f);
    b.setSpread(90.0f);
    b.setSourceGain(0.1f);
    a.process(in, plain, kFrames, 0);
    b.process(in, changed, kFrames, 0);
    for (int s = 0; s < kSpeakers18; ++s)
        for (int i = 0; i < kFrames; ++i)
            EXPECT_EQ(plain.channels[s][i], changed.channels[s][i]);
}

} // namespace

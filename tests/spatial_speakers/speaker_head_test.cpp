/*
 * Checks where each speaker lies as seen from the listener's head, and the distance gain that
 * follows from it. No audio is rendered: a test moves the head with updateListenerHeadPosition,
 * then reads the resulting state straight from the panner and attenuation objects. Arrays here use
 * approximate panners because seen takes the angles from that type.
 */
#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_ApproxPanner.h"
#include "engine/spatial/Zv_SpeakerArrayImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

using namespace ZEV;

constexpr double kDegToRad = 3.141592653589793 / 180.0;

// Angles are in degrees. Azimuth is 0 at the front and positive to the right, elevation is
// positive upwards, and the speakers lie at distance 1 from the centre.
struct Seen {
    double azimuth;
    double elevation;
    double distance;
};

// What speaker i of an array of approximate panners was last given.
Seen seen(SpeakerArrayImpl const& array, int i)
{
    auto const& speaker = array.speakers[size_t(i)];
    // The cast yields null for any other panner type, so the array passed in must come from
    // approxArray.
    auto const* panner = dynamic_cast<ApproxPanner const*>(speaker.panner.get());
    EXPECT_NE(panner, nullptr);
    return { panner->azimuth, panner->elevation, speaker.attenuation->distance };
}

std::unique_ptr<SpeakerArrayImpl> approxArray(SpeakerConfiguration configuration, float worldScale = 1.0f)
{
    return std::unique_ptr<SpeakerArrayImpl>(new SpeakerArrayImpl(
        48000.0f, 64, worldScale, nullptr, configuration, PannerType::Approx, false, false));
}

TEST(SpeakerArrayHead, AxesSeenFromTheCentre)
{
    auto array = approxArray(SpeakerConfiguration::Axes6);
    // Read before any head update, so the constructor itself must already have aimed the panners.
    // The order is right, left, front, back, top, bottom.
    Seen const expected[6] = { { 90, 0, 1 }, { -90, 0, 1 }, { 0, 0, 1 }, { 180, 0, 1 }, { 0, 90, 1 }, { 0, -90, 1 } };
    for (int i = 0; i < 6; ++i) {
        Seen const s = seen(*array, i);
        EXPECT_NEAR(s.azimuth, expected[i].azimuth, 1e-4) << i;
        EXPECT_NEAR(s.elevation, expected[i].elevation, 1e-4) << i;
        EXPECT_NEAR(s.distance, expected[i].distance, 1e-6) << i;
    }
}

TEST(SpeakerArrayHead, HeadIsKeptInsideTheArray)
{
    auto array = approxArray(SpeakerConfiguration::Axes6);
    array->updateListenerHeadPosition({ 0.0f, 0.0f, 2.0f }); // pulled to 0.8 forward
    Seen const front = seen(*array, 2), rear = seen(*array, 3);
    // With the head 0.8 forward, the front speaker is 1 - 0.8 = 0.2 away and the rear one 1 + 0.8
    // = 1.8.
    EXPECT_NEAR(front.distance, 0.2, 1e-6);
    EXPECT_NEAR(front.azimuth, 0.0, 1e-4);
    EXPECT_NEAR(rear.distance, 1.8, 1e-6);
    // Straight behind can be reported as 180 or -180, which are the same direction, so the sign is
    // dropped.
    EXPECT_NEAR(std::fabs(rear.azimuth), 180.0, 1e-4);
    // The right speaker is now behind the head's right.
    Seen const right = seen(*array, 0);
    // Seen from the head, this speaker is 1 to the right and 0.8 behind, which gives an azimuth of
    // about 128.7 degrees and a distance of about 1.281.
    EXPECT_NEAR(right.azimuth, std::atan2(1.0, -0.8) / kDegToRad, 1e-3);
    EXPECT_NEAR(right.distance, std::sqrt(1.0 + 0.64), 1e-6);
}

// Independent check: from the head, each speaker lies at its distance in
// the direction given, wherever the head is (engine frame x right, y up,
// z forward; speaker table x right, y front, z up).
TEST(SpeakerArrayHead, DirectionAndDistanceReachTheSpeaker)
{
    std::mt19937 rng(3);
    // The farthest possible head is 2 * 0.22 * sqrt(3), about 0.762 from the centre. That is below
    // the 0.8 limit, so the expected position is just the scaled one.
    std::uniform_real_distribution<float> coordinate(-0.22f, 0.22f);
    auto array = approxArray(SpeakerConfiguration::Layout29, 2.0f);
    for (int trial = 0; trial < 50; ++trial) {
        ZvVector const head { coordinate(rng), coordinate(rng), coordinate(rng) };
        array->updateListenerHeadPosition(head); // scaled by 2: within 0.77 of the centre
        double const hx = 2.0 * head.x, hy = 2.0 * head.y, hz = 2.0 * head.z;
        for (int i = 0; i < 29; ++i) {
            Seen const s = seen(*array, i);
            // Walks from the head along the reported direction for the reported distance and must
            // arrive at the speaker's table coordinate. A wrong angle, distance or axis mapping
            // would miss it.
            double const az = s.azimuth * kDegToRad, el = s.elevation * kDegToRad;
            double const x = hx + s.distance * std::cos(el) * std::sin(az);
            double const front = hz + s.distance * std::cos(el) * std::cos(az);
            double const up = hy + s.distance * std::sin(el);
            ZvVector const c = array->configurator->getSpeakerCoord(i);
            EXPECT_NEAR(x, c.x, 2e-5) << trial << " " << i;
            EXPECT_NEAR(front, c.y, 2e-5) << trial << " " << i;
            EXPECT_NEAR(up, c.z, 2e-5) << trial << " " << i;
        }
    }
}

TEST(SpeakerArrayHead, WorldScaleZeroKeepsTheHeadAtTheCentre)
{
    auto array = approxArray(SpeakerConfiguration::Layout18, 0.0f);
    // Never moved, so it holds the directions from the centre. A scale of zero turns any finite
    // position into the centre, and the angles must then match exactly.
    auto reference = approxArray(SpeakerConfiguration::Layout18);
    array->updateListenerHeadPosition({ 0.7f, -3.0f, 100.0f });
    for (int i = 0; i < 18; ++i) {
        Seen const s = seen(*array, i), r = seen(*reference, i);
        EXPECT_EQ(s.azimuth, r.azimuth) << i;
        EXPECT_EQ(s.elevation, r.elevation) << i;
        EXPECT_NEAR(s.distance, 1.0, 1e-4) << i;
    }
}

TEST(SpeakerArrayHead, NonFinitePositionsAreIgnored)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    auto array = approxArray(SpeakerConfiguration::Axes6);
    // The head starts off centre so that a bad position which reset it, instead of being ignored,
    // would change the values compared below.
    array->updateListenerHeadPosition({ 0.1f, 0.2f, 0.3f });
    Seen before[6];
    for (int i = 0; i < 6; ++i)
        before[i] = seen(*array, i);
    // Each vector spoils a different axis, so checking a single component for finiteness would not
    // be enough.
    for (ZvVector bad : { ZvVector { nan, 0, 0 }, ZvVector { 0, inf, 0 }, ZvVector { 0, 0, -inf } })
        array->updateListenerHeadPosition(bad);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(seen(*array, i).azimuth, before[i].azimuth);
        EXPECT_EQ(seen(*array, i).distance, before[i].distance);
    }
    // The largest finite positions end up on the 0.8 limit.
    array->updateListenerHeadPosition({ 3e38f, 0.0f, 0.0f });
    // Squaring 3e38 overflows a float, yet the head must still end up 0.8 to the right, 0.2 from
    // the right speaker.
    EXPECT_NEAR(seen(*array, 0).distance, 0.2, 1e-6);
}

// New rolloff parameters count from the next head update.
TEST(SpeakerArrayHead, AttenuationFollowsTheNextHeadUpdate)
{
    auto array = approxArray(SpeakerConfiguration::Axes6);
    array->setAttenuation(0.1f, 10.0f, 2.0f);
    // The gain is still the old one. At distance 1 the new parameters would give (0.1 / 1)^2 =
    // 0.01.
    EXPECT_EQ(array->speakers[2].attenuation->getDistanceGain(), 1.0f);
    array->updateListenerHeadPosition({ 0.0f, 0.0f, 2.0f });
    EXPECT_NEAR(array->speakers[2].attenuation->getDistanceGain(), 0.25, 1e-6);              // (0.1 / 0.2)^2
    // The rear speaker is 1.8 away, so its gain is about 0.0031.
    EXPECT_NEAR(array->speakers[3].attenuation->getDistanceGain(), std::pow(0.1 / 1.8, 2), 1e-6);
    // setAttenuation applies to the whole array, so the mode and the mute flag are checked on
    // every speaker and not just the two measured above.
    for (auto const& speaker : array->speakers) {
        EXPECT_FALSE(speaker.attenuation->isMaxMuted);
        EXPECT_EQ(speaker.attenuation->attenMode, AttenMode::InverseDistance);
    }
}

} // namespace

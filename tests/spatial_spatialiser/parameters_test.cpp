/*
 * Drives a spatialiser through its setters and checks the values read back, along with the copies
 * that reach its direct-sound and reflection parts. Every test builds its own source, so nothing
 * carries over between them. Out-of-range levels and counts are clamped rather than refused, and
 * distances are divided by the world scale. Image points are the exception to immediate effect:
 * they wait until processInterleaved runs, and a newer set replaces one still waiting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spatialiser_helpers.h"

namespace {

using namespace ZEV;
using namespace SpatTest;

TEST(SpatialiserParameters, PositionFromDirectionAndBack)
{
    // fromAed picks the input: the direction a, e, d in degrees and distance, or the world
    // position. Both results are then checked, so each row tests the conversion in its own
    // direction and the way back.
    struct Case {
        char const* what;
        ZvVector listener;
        ZvQuat rotation;
        float worldScale;
        bool fromAed;
        float a, e, d;      // input direction, or
        ZvVector position;  // input world position
        ZvVector expectedPosition;
        Aed expected;
    };
    ZvQuat const identity {};
    // A turn of 90 degrees about y, as (0, sin 45, 0, cos 45). The listener then faces +x: a
    // source at { 1, 0, 0 } has azimuth 0, and one at { 0, 0, 2 } has azimuth -90.
    ZvQuat const quarterTurn { 0.0f, 0.70710678f, 0.0f, 0.70710678f };
    // The clamped row limits elevation 100 to 90 and raises distance 0 to 1e-8, which leaves the
    // source just above the listener. With world scale 2 a source 4 world units away reads as
    // distance 2, while its world position stays 4.
    Case const cases[] = {
        { "to the right", {}, identity, 1, true, 90, 0, 2, {}, { 2, 0, 0 }, { 90, 0, 2 } },
        { "clamped", {}, identity, 1, true, 200, 100, 0, {}, { 0, 1e-8f, 0 }, { 0, 90, 1e-8f } },
        { "around the listener", { 1, 2, 3 }, identity, 1, true, -90, 0, 4, {}, { -3, 2, 3 }, { -90, 0, 4 } },
        { "listener faces it", {}, quarterTurn, 1, false, 0, 0, 0, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } },
        { "behind a turned listener", {}, quarterTurn, 1, false, 0, 0, 0, { 0, 0, 2 }, { 0, 0, 2 }, { -90, 0, 2 } },
        { "world scale 2", {}, identity, 2, false, 0, 0, 0, { 0, 4, 0 }, { 0, 4, 0 }, { 0, 90, 2 } },
        { "at the listener", { 1, 1, 1 }, identity, 1, false, 0, 0, 0, { 1, 1, 1 }, { 1, 1, 1 }, { 0, 0, 0 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = makeSource();
        // The listener is placed before the source because a direction is taken around the
        // listener: azimuth -90 at distance 4 from { 1, 2, 3 } gives x = 1 - 4 = -3.
        s->forceUpdateListenerPosition(c.listener);
        s->forceUpdateListenerRotation(c.rotation);
        s->forceUpdateWorldScaleChange(c.worldScale);
        if (c.fromAed)
            s->updatePosition(c.a, c.e, c.d);
        else
            s->updatePosition(c.position);
        ZvVector const p = s->getPosition();
        EXPECT_NEAR(p.x, c.expectedPosition.x, 1e-5f);
        EXPECT_NEAR(p.y, c.expectedPosition.y, 1e-5f);
        EXPECT_NEAR(p.z, c.expectedPosition.z, 1e-5f);
        Aed const aed = s->getPositionAed();
        // Straight above the listener, or at no distance, azimuth has no meaning, so it is
        // compared only away from those points.
        if (c.expected.distance > 1e-6f && std::fabs(c.expected.elevation) < 89.0f) {
            EXPECT_NEAR(aed.azimuth, c.expected.azimuth, 1e-3f);
        }
        EXPECT_NEAR(aed.elevation, c.expected.elevation, 1e-3f);
        EXPECT_NEAR(aed.distance, c.expected.distance, 1e-5f * (1 + c.expected.distance));
    }
}

TEST(SpatialiserParameters, ClampsAndStoredValues)
{
    auto s = makeSource();
    // Orders above 3 are limited to 3, but -1 is kept as given.
    s->setReflectionOrder(7);
    EXPECT_EQ(s->getReflectionOrder(), 3);
    s->setReflectionOrder(-1);
    EXPECT_EQ(s->getReflectionOrder(), -1);
    // The dB setter limits to the range -96 to 6: 10 dB becomes 10^(6 / 20) = 1.9952623. The
    // linear setter has its own limit of 2 and accepts 0, which reads back as an infinite dB
    // value.
    s->setReflectionLeveldB(10.0f);
    EXPECT_NEAR(s->getReflectionLevel(), 1.9952623f, 1e-6f);
    EXPECT_NEAR(s->getReflectionLeveldB(), 6.0f, 1e-5f);
    s->setReflectionLeveldB(-200.0f);
    EXPECT_NEAR(s->getReflectionLevel(), std::pow(10.0f, -96.0f / 20.0f), 1e-10f);
    s->setReflectionLevel(3.0f);
    EXPECT_EQ(s->getReflectionLevel(), 2.0f);
    s->setReflectionLevel(0.0f);
    EXPECT_TRUE(std::isinf(s->getReflectionLeveldB()));
    s->setHfReflectionCut(-1.0f);
    EXPECT_EQ(s->getHfReflectionCut(), 0.0f);
    s->setHfReflectionCut(5.0f);
    EXPECT_EQ(s->getHfReflectionCut(), 1.0f);
    s->setMaxNumReflections(500);
    EXPECT_EQ(s->getMaxNumReflections(), 70);
    s->setMaxNumReflections(-3);
    EXPECT_EQ(s->getMaxNumReflections(), 0);
    s->setMaxNumReflections(12);
    EXPECT_EQ(s->getMaxNumReflections(), 12);

    s->assignRoom(4);
    // Room 0 is ignored, so the earlier assignment stays.
    s->assignRoom(0);
    EXPECT_EQ(s->getAssignedRoomId(), 4);
    s->assignDetectedRoom(2);
    EXPECT_EQ(s->getAutoDetectRoomId(), 2);
    EXPECT_TRUE(s->isAutoDetectOn());

    // The level is stored while reverb is off but reads as 0 until the toggle makes it visible.
    s->setReverbLevel(0.5f);
    EXPECT_EQ(s->getReverbLevel(), 0.0f);
    s->toggleReverb(true);
    EXPECT_EQ(s->getReverbLevel(), 0.5f);
}

TEST(SpatialiserParameters, RolloffRecordsFollowTheAttenuationMode)
{
    auto s = makeSource();
    // In mode None the rolloff values are remembered but not applied, and the records keep 1 and
    // 1000. Changing the mode below brings in the remembered 5 and 50 without another
    // setRolloffParams call.
    s->setSourceAttenuationMode(AttenMode::None);
    s->setRolloffParams(5.0f, 50.0f, 2.0f, true);
    EXPECT_EQ(s->distanceAttenuation.minDistance, 1.0f);
    EXPECT_EQ(s->distanceAttenuation.maxDistance, 1000.0f);
    EXPECT_EQ(s->earlyReflections->spats->attenuators[0]->minDistance, 1.0f);

    s->setSourceAttenuationMode(AttenMode::InverseDistance);
    DistanceAttenuation const& direct = s->distanceAttenuation;
    EXPECT_EQ(direct.minDistance, 5.0f);
    EXPECT_EQ(direct.maxDistance, 50.0f);
    EXPECT_EQ(direct.rolloffFactor, 2.0f);
    EXPECT_TRUE(direct.isMaxMuted);
    // The first and last of the 70 voices take the same distances as the direct sound, but never
    // its mute beyond the maximum.
    for (int v : { 0, 69 }) {
        DistanceAttenuation const& voice = *s->earlyReflections->spats->attenuators[v];
        EXPECT_EQ(voice.minDistance, 5.0f);
        EXPECT_EQ(voice.maxDistance, 50.0f);
        EXPECT_EQ(voice.rolloffFactor, 2.0f);
        EXPECT_FALSE(voice.isMaxMuted);
    }
    // Distances are taken in caller units.
    s->forceUpdateWorldScaleChange(2.0f);
    s->setRolloffParams(4.0f, 40.0f, 1.0f, false);
    // direct is a reference, so it shows the new values: 4 / 2 and 40 / 2.
    EXPECT_EQ(direct.minDistance, 2.0f);
    EXPECT_EQ(direct.maxDistance, 20.0f);
}

TEST(SpatialiserParameters, DirectivityFromYawAndPitch)
{
    auto s = makeSource();
    // Yaw 90 is a half angle of 45 degrees about y, and it turns the forward vector from +z to +x.
    s->setDirectionalFilterParams(90.0f, 0.0f, 1.0f, 90.0f);
    DirectionalFilterParams p = s->getDirectionalParams();
    EXPECT_NEAR(p.orientation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.orientation.y, 0.70710678f, 1e-6f);
    EXPECT_NEAR(p.orientation.z, 0.0f, 1e-6f);
    EXPECT_NEAR(p.orientation.w, 0.70710678f, 1e-6f);
    EXPECT_NEAR(p.forward.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.forward.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.forward.z, 0.0f, 1e-6f);
    EXPECT_EQ(p.coneAngle, 90.0f);
    EXPECT_EQ(p.frequencyScale, 1.0f);

    // The source moves first, because toListener is checked after the parameters are set. It is
    // the plain difference, not normalised. Positive pitch looks down, so 90 degrees gives forward
    // y = -1.
    s->updatePosition(ZvVector { 1.0f, 2.0f, 3.0f });
    s->setDirectionalFilterParams(0.0f, 90.0f, 0.5f, 120.0f);
    p = s->getDirectionalParams();
    EXPECT_NEAR(p.forward.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.forward.y, -1.0f, 1e-6f);
    EXPECT_NEAR(p.forward.z, 0.0f, 1e-6f);
    EXPECT_EQ(p.level, 0.5f);
    // From the source to the listener at the origin.
    EXPECT_EQ(p.toListener.x, -1.0f);
    EXPECT_EQ(p.toListener.y, -2.0f);
    EXPECT_EQ(p.toListener.z, -3.0f);
    EXPECT_EQ(s->directionalFilter.params.forward.y, p.forward.y);

    // Yaw and pitch together: (sin yaw cos pitch, -sin pitch, cos yaw cos pitch).
    s->setDirectionalFilterParams(30.0f, 20.0f, 1.0f, 90.0f);
    p = s->getDirectionalParams();
    float const yaw = 30.0f * 0.017453292f, pitch = 20.0f * 0.017453292f;
    // For 30 and 20 degrees the vector is about (0.470, -0.342, 0.814). Applying yaw before pitch
    // would give x = 0.5 instead, so this pins the order of the two rotations.
    EXPECT_NEAR(p.forward.x, std::sin(yaw) * std::cos(pitch), 1e-5f);
    EXPECT_NEAR(p.forward.y, -std::sin(pitch), 1e-5f);
    EXPECT_NEAR(p.forward.z, std::cos(yaw) * std::cos(pitch), 1e-5f);

    s->toggleDirectionalFilter(true);
    EXPECT_TRUE(s->directionalFilter.enabled);
    EXPECT_TRUE(s->earlyReflections->directionalFilterOn);
}

// The room model's points reach the reflections at the spatialiser's next
// block, limited to its maximum.
TEST(SpatialiserParameters, ImagePointsArriveAtTheNextBlock)
{
    auto s = makeSource();
    // 500 points exceed the limit of 70, so clamping shows in the applied count.
    std::vector<ReflectionInfo> points(500, reflectionAt(1, 2, 3));
    std::vector<float> in(512, 0.0f), out(512 * 4);
    struct Case {
        int max, count;
        bool null;
        int status, applied;
    };
    // A negative count is accepted as an empty set. A null pointer returns -3 even with count 0,
    // yet the next block still ends up with no reflections.
    Case const cases[] = {
        { 70, 500, false, 0, 70 },
        { 70, -4, false, 0, 0 },
        { 12, 30, false, 0, 12 },
        { 70, 0, true, -3, 0 },
    };
    for (Case const& c : cases) {
        s->setMaxNumReflections(c.max);
        // The marker -1 is no valid count, so a changed value proves that a set was applied, and
        // an unchanged one that it is still waiting.
        s->earlyReflections->numReflections = -1;
        EXPECT_EQ(s->setImagePoints(c.null ? nullptr : points.data(), c.count, 0.5f), c.status);
        EXPECT_EQ(s->earlyReflections->numReflections, -1); // not yet
        s->processInterleaved(in.data(), out.data(), 1, 512, Channel::Left);
        EXPECT_EQ(s->earlyReflections->numReflections, c.applied);
        EXPECT_EQ(s->numImagePoints, c.applied);
        EXPECT_EQ(s->earlyReflections->roomGain, 0.5f);
    }
    // Only the newest of several sets is applied, with the spatialiser's own seeds.
    s->setReflectionLevel(0.5f);
    s->setHfReflectionCut(0.25f);
    s->setMaxNumReflections(70);
    s->setImagePoints(points.data(), 3, 0.1f);
    s->setImagePoints(points.data(), 5, 0.2f);
    s->processInterleaved(in.data(), out.data(), 1, 512, Channel::Left);
    EXPECT_EQ(s->earlyReflections->numReflections, 5);
    EXPECT_EQ(s->earlyReflections->roomGain, 0.2f);
    // Index 4 is the last of the five voices; it carries the reflection level and the
    // high-frequency cut set above.
    EXPECT_EQ(s->earlyReflections->spats->voiceGains[4], 0.5f);
    EXPECT_EQ(s->earlyReflections->spats->hfCuts[4], 0.25f);
}

} // namespace

/*
 * Checks the listener state that AudioListenerImpl holds and the callbacks it sends when that
 * state changes. Setters clamp, scale or ignore their input, store the result and, except for the
 * speed of sound, pass it to the registered listeners in order of registration. Recorder turns
 * each callback into a line of text, so a test can compare values, order and number of calls at
 * once. PositionOnly stands for a listener that implements just the required callbacks.
 */
#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_AudioListenerImpl.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace ZEV;

// A tolerance of 0 asks for exact equality, which callers use where no rounding is expected.
void expectVector(ZvVector v, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Records every callback as one line of text.
struct Recorder : AudioListenerImpl::Listener {
    // The log is borrowed, not owned, and several recorders may share one, which makes the order
    // of calls between them visible. It has to outlive them.
    explicit Recorder(std::string name, std::vector<std::string>* log)
        : name(std::move(name))
        , log(log)
    {
    }
    void onListenerPositionChange(ZvVector p) override { add("pos", p.x, p.y, p.z); }
    // A line has room for three numbers, so z is left out: a wrong z would not show in the log.
    void onListenerRotationChange(ZvQuat q) override { add("rot", q.x, q.y, q.w); }
    void onWorldScaleChange(float s) override { add("scale", s, 0, 0); }
    void onGlobalSourcePannerChange(PannerType t) override { add("source", float(t), 0, 0); }
    void onGlobalRoomPannerChange(PannerType t) override { add("room", float(t), 0, 0); }
    void add(char const* what, float a, float b, float c)
    {
        char line[96];
        // The %g format drops trailing zeros, so 2.0 is written as 2, and the expected strings
        // depend on that.
        std::snprintf(line, sizeof line, "%s %s %g %g %g", name.c_str(), what, a, b, c);
        log->push_back(line);
    }
    std::string name;
    std::vector<std::string>* log;
};

// Only the two required callbacks: the other three keep their empty defaults.
struct PositionOnly : AudioListenerImpl::Listener {
    // Counts positions and rotations together.
    int calls = 0;
    void onListenerPositionChange(ZvVector) override { ++calls; }
    void onListenerRotationChange(ZvQuat) override { ++calls; }
};

TEST(AudioListener, NewListenerState)
{
    AudioListenerImpl l(340.0f, 1.0f);
    EXPECT_EQ(l.getSpeedOfSound(), 340.0f);
    // Exact comparison works because both sides are the same float division.
    EXPECT_EQ(l.getInverseSpeedOfSound(), 1.0f / 340.0f);
    EXPECT_EQ(l.getWorldScale(), 1.0f);
    EXPECT_EQ(l.getInverseWorldScale(), 1.0f);
    expectVector(l.getListenerPosition(), 0, 0, 0, 0);
    ZvQuat const q = l.getListenerRotation();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // The identity rotation looks along +z with +y up, the frame that the rotation tests build on.
    expectVector(l.getListenerForward(), 0, 0, 1, 0);
    expectVector(l.getListenerUp(), 0, 1, 0, 0);
    EXPECT_EQ(l.getGlobalSourcePannerType(), PannerType::HrtfStandard);
    EXPECT_EQ(l.getGlobalRoomPannerType(), PannerType::HrtfStandard);

    EXPECT_EQ(l.getVersionMajor(), 2);
    EXPECT_EQ(l.getVersionMinor(), 0);
    EXPECT_EQ(l.getVersionPatch(), 0);
    EXPECT_EQ(l.getVersionDate(), 20200205);
    std::string const hash = l.getVersionHash();
    ASSERT_EQ(hash.size(), 12u);
    // Only lower-case hex digits pass. The cast matters because isdigit is undefined for negative
    // char values.
    for (char c : hash)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << hash;
}

TEST(AudioListener, SpeedOfSoundIsClampedAndNotBroadcast)
{
    AudioListenerImpl l(340.0f, 1.0f);
    std::vector<std::string> log;
    Recorder r("a", &log);
    l.addListener(&r);
    struct Case {
        float in, stored;
    };
    // The range is 10 to 6000. NaN must land on the lower limit, and infinity on the upper one.
    // The inverse is stored separately, so it has to follow each change.
    for (Case c : { Case { 5, 10 }, Case { 10000, 6000 }, Case { 343, 343 }, Case { 10, 10 }, Case { 6000, 6000 },
             Case { -1, 10 }, Case { std::numeric_limits<float>::quiet_NaN(), 10 },
             Case { std::numeric_limits<float>::infinity(), 6000 } }) {
        l.setSpeedOfSound(c.in);
        EXPECT_EQ(l.getSpeedOfSound(), c.stored) << c.in;
        EXPECT_EQ(l.getInverseSpeedOfSound(), 1.0f / c.stored) << c.in;
    }
    EXPECT_TRUE(log.empty());
}

TEST(AudioListener, WorldScaleDividesPositionsAndIgnoresUnusableValues)
{
    AudioListenerImpl l(340.0f, 2.0f);
    std::vector<std::string> log;
    Recorder r("a", &log);
    l.addListener(&r);

    // At a scale of 2, (4, 0, 2) is kept as (2, 0, 1), and the callback carries the scaled
    // position, not the one passed in.
    l.updatePosition({ 4, 0, 2 });
    expectVector(l.getListenerPosition(), 2, 0, 1, 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "a pos 2 0 1");

    // The new scale counts for later positions; a caller that wants the current one rescaled must
    // send it again.
    l.setWorldScale(4.0f);
    EXPECT_EQ(l.getWorldScale(), 4.0f);
    EXPECT_EQ(l.getInverseWorldScale(), 0.25f);
    expectVector(l.getListenerPosition(), 2, 0, 1, 0); // not rescaled
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "a scale 4 0 0");

    float const inf = std::numeric_limits<float>::infinity();
    // Each of these would leave an unusable inverse or mirror the scene, so the setter keeps the
    // last good pair of values.
    for (float bad : { 0.0f, -0.0f, -2.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN() }) {
        l.setWorldScale(bad);
        EXPECT_EQ(l.getWorldScale(), 4.0f) << bad;
        EXPECT_EQ(l.getInverseWorldScale(), 0.25f) << bad;
    }
    EXPECT_EQ(log.size(), 2u); // ignored values are not broadcast

    // The constructor has no earlier value to keep, so it falls back to a scale of 1, and
    // positions then pass through unchanged.
    for (float bad : { 0.0f, -1.0f, inf, std::numeric_limits<float>::quiet_NaN() }) {
        AudioListenerImpl fresh(340.0f, bad);
        EXPECT_EQ(fresh.getWorldScale(), 1.0f) << bad;
        EXPECT_EQ(fresh.getInverseWorldScale(), 1.0f) << bad;
        fresh.updatePosition({ 3, -4, 5 });
        expectVector(fresh.getListenerPosition(), 3, -4, 5, 0);
    }
}

TEST(AudioListener, RotationsFromEulerForwardUpAndQuaternion)
{
    AudioListenerImpl l(340.0f, 1.0f);
    // Euler angles are in degrees, with pitch in x and yaw in y. Naming the type picks this
    // overload over the quaternion one.
    l.updateRotation(ZvVector { 0, 90, 0 }); // yaw 90
    expectVector(l.getListenerForward(), 1, 0, 0);
    expectVector(l.getListenerUp(), 0, 1, 0);

    l.updateRotation(ZvVector { 90, 0, 0 }); // pitch 90 turns forward onto -y
    expectVector(l.getListenerForward(), 0, -1, 0);
    expectVector(l.getListenerUp(), 0, 0, 1);

    l.updateRotation(ZvVector { 1, 0, 0 }, ZvVector { 0, 1, 0 });
    expectVector(l.getListenerForward(), 1, 0, 0);
    expectVector(l.getListenerUp(), 0, 1, 0);

    // A rotation from forward and up agrees with the same rotation given as a quaternion.
    ZvVector const f { 0.48f, 0.6f, 0.64f }, u = cross(f, ZvVector { 0.8f, 0.0f, -0.6f });
    // f has length 1 and is at right angles to the other unit vector, so u is a unit vector
    // perpendicular to f. The pair is thus a proper frame and can be compared directly with what
    // is read back.
    l.updateRotation(f, u);
    expectVector(l.getListenerForward(), f.x, f.y, f.z, 1e-5f);
    expectVector(l.getListenerUp(), u.x, u.y, u.z, 1e-5f);

    // The squared length is 0.3, not 1. The components come back exactly as given, so normalising
    // is left to the caller.
    ZvQuat const unnormalised { 0.1f, 0.2f, 0.3f, 0.4f };
    l.updateRotation(unnormalised);
    ZvQuat const q = l.getListenerRotation();
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    EXPECT_EQ(q.w, 0.4f);
}

TEST(AudioListener, BroadcastsToEveryListenerInOrder)
{
    AudioListenerImpl l(340.0f, 1.0f);
    std::vector<std::string> log;
    // Both write to the same log, so the comparisons below also prove the order in which a and b
    // are called.
    Recorder a("a", &log), b("b", &log);
    PositionOnly quiet;
    l.addListener(&a);
    l.addListener(&b);
    l.addListener(&a); // twice: called twice
    l.addListener(&quiet);

    l.updateRotation(ZvQuat { 0, 0, 0, 1 });
    EXPECT_EQ(log, (std::vector<std::string> { "a rot 0 0 1", "b rot 0 0 1", "a rot 0 0 1" }));
    log.clear();

    l.setGlobalSourcePannerType(PannerType::Ambisonic);
    l.setGlobalRoomPannerType(PannerType::Stereo);
    EXPECT_EQ(l.getGlobalSourcePannerType(), PannerType::Ambisonic);
    EXPECT_EQ(l.getGlobalRoomPannerType(), PannerType::Stereo);
    // Panner types are logged as their enum numbers, 4 for Ambisonic and 3 for Stereo; renumbering
    // the enum would break these strings.
    EXPECT_EQ(log, (std::vector<std::string> { "a source 4 0 0", "b source 4 0 0", "a source 4 0 0", "a room 3 0 0",
                       "b room 3 0 0", "a room 3 0 0" }));
    log.clear();

    // Removing takes the first entry only and keeps the order of the rest.
    l.removeListener(&a);
    // The notify calls send the current state again without changing it: position 0, scale 1 and
    // the identity rotation. The a that is left was registered after b, so b now comes first.
    l.notifyListenerPositionUpdate();
    l.notifyWorldScaleChange();
    l.notifyListenerRotationUpdate();
    EXPECT_EQ(log, (std::vector<std::string> { "b pos 0 0 0", "a pos 0 0 0", "b scale 1 0 0", "a scale 1 0 0",
                       "b rot 0 0 1", "a rot 0 0 1" }));
    EXPECT_EQ(quiet.calls, 3); // rotation, panner types ignored, position, rotation

    Recorder stranger("s", &log);
    l.removeListener(&stranger); // not registered: nothing changes
    // Left are b, the second a and quiet.
    EXPECT_EQ(l.broadcaster.listeners.size(), 3u);

    // Registering objects whose implementation is not linked in adds nothing.
    l.registerSpatialiser(nullptr);
    l.registerPhysics(nullptr);
    l.deregisterSpatialiser(nullptr);
    EXPECT_EQ(l.broadcaster.listeners.size(), 3u);
}

} // namespace

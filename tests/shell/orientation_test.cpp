// Listener orientation: angles from and to the stored quaternion, and
// whole-value copies between threads.
#include "shell/ListenerAngles.h"
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using ZEV::PluginShell;
using ZEV::PluginShellClient;
using ZEV::ZvQuat;

// Checks the angle and quaternion conversions against a separate double-precision model, then the
// orientation stored in the shell. The shell keeps a quaternion; the angle getters derive their
// values from it, and an angle setter must change one angle while the other two survive. The
// conversion tests need no shell, while the later ones share the process-wide one, and the
// fresh-shell test needs it unwritten.
struct Quat {
    double x, y, z, w;
};

// Hamilton product, written out from the quaternion algebra.
Quat multiply(Quat a, Quat b)
{
    // Components come out in the order x, y, z, w. The product is not commutative, so swapping a
    // and b gives another rotation.
    return { a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z };
}

// Yaw about y, then pitch about x, then roll about z, as a product of the
// three axis rotations.
Quat referenceQuat(double rollDeg, double pitchDeg, double yawDeg)
{
    // A quaternion holds the sine and cosine of half the angle: a yaw of 90 becomes 45 degrees,
    // giving about 0.7071 in both y and w.
    double const k = M_PI / 360.0; // half angle in radians per degree
    Quat const qy { 0, std::sin(yawDeg * k), 0, std::cos(yawDeg * k) };
    Quat const qx { std::sin(pitchDeg * k), 0, 0, std::cos(pitchDeg * k) };
    Quat const qz { 0, 0, std::sin(rollDeg * k), std::cos(rollDeg * k) };
    // This order defines the angle convention. A different order would still agree when only one
    // angle is non-zero, which is why the test below combines all three.
    return multiply(multiply(qy, qx), qz);
}

TEST(ListenerOrientation, QuaternionOfAnglesIsTheProductOfAxisRotations)
{
    for (float roll : { -170.0f, -45.0f, 0.0f, 12.5f, 90.0f })
        for (float pitch : { -89.0f, -30.0f, 0.0f, 45.0f, 78.0f })
            for (float yaw : { -179.0f, -90.0f, 0.0f, 30.0f, 135.0f }) {
                ZvQuat const q = ZEV::quatOf({ roll, pitch, yaw });
                Quat const r = referenceQuat(roll, pitch, yaw);
                SCOPED_TRACE(testing::Message() << roll << " " << pitch << " " << yaw);
                // Signs are compared as well, so the negated quaternion fails here although it
                // describes the same rotation.
                EXPECT_NEAR(q.x, r.x, 2e-6);
                EXPECT_NEAR(q.y, r.y, 2e-6);
                EXPECT_NEAR(q.z, r.z, 2e-6);
                EXPECT_NEAR(q.w, r.w, 2e-6);
            }
}

TEST(ListenerOrientation, AnglesComeBackWithinThePitchBand)
{
    // Pitch stops at 78 either way because steeper values snap to 90 when read back and could not
    // make the round trip.
    for (float roll : { -170.0f, -45.0f, 0.0f, 12.5f, 90.0f })
        for (float pitch : { -78.0f, -30.0f, 0.0f, 45.0f, 78.0f })
            for (float yaw : { -179.0f, -90.0f, 0.0f, 30.0f, 135.0f }) {
                ZEV::RollPitchYaw const a = ZEV::rollPitchYawOf(ZEV::quatOf({ roll, pitch, yaw }));
                SCOPED_TRACE(testing::Message() << roll << " " << pitch << " " << yaw);
                EXPECT_NEAR(a.roll, roll, 2e-3);
                EXPECT_NEAR(a.pitch, pitch, 2e-3);
                EXPECT_NEAR(a.yaw, yaw, 2e-3);
            }
}

struct RpyRow {
    char const* name;
    ZvQuat q;
    float roll, pitch, yaw;
};

TEST(ListenerOrientation, AnglesOfQuaternions)
{
    double const s = std::sqrt(0.5);
    // All zeros is no rotation at all, yet must read as zero angles because a new shell holds it.
    // At a pitch of 90 or -90, roll and yaw turn about the same axis, so many pairs would fit; the
    // expected answer has both at zero.
    RpyRow const rows[] = {
        { "all zeros", { 0, 0, 0, 0 }, 0, 0, 0 },
        { "identity", { 0, 0, 0, 1 }, 0, 0, 0 },
        { "yaw 90 as a tracker sends it", { 0, 0.7071f, 0, 0.7071f }, 0, 0, 90 },
        { "pitch 90", { float(s), 0, 0, float(s) }, 0, 90, 0 },
        { "pitch -90", { -float(s), 0, 0, float(s) }, 0, -90, 0 },
        { "roll 90", { 0, 0, float(s), float(s) }, 90, 0, 0 },
        { "yaw 180", { 0, 1, 0, 0 }, 0, 0, 180 },
    };
    for (RpyRow const& row : rows) {
        SCOPED_TRACE(row.name);
        ZEV::RollPitchYaw const a = ZEV::rollPitchYawOf(row.q);
        // 0.7071 is 1.1e-3 degrees short of 90
        EXPECT_NEAR(a.roll, row.roll, 2e-3);
        EXPECT_NEAR(a.pitch, row.pitch, 2e-3);
        EXPECT_NEAR(a.yaw, row.yaw, 2e-3);
    }
}

TEST(ListenerOrientation, PitchSnapsBeyondTheBand)
{
    // Setting pitch to 80 reads back 90; 70 reads back 70; the yaw set before survives.
    struct Row {
        // The rows place the edge of the band between 78, which is kept, and 79, which reads as
        // 90. The last row checks that yaw is still recovered after the snap.
        float pitchIn, yawIn, pitchOut, yawOut;
    } const rows[] = {
        { 80, 0, 90, 0 },
        { 70, 0, 70, 0 },
        { -80, 0, -90, 0 },
        { 78, 0, 78, 0 },
        { 79, 0, 90, 0 },
        { 85, 40, 90, 40 },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.pitchIn);
        // Roll is zero in each row, so near the pole the whole remaining turn belongs to yaw and
        // its expected value is unambiguous.
        ZEV::RollPitchYaw const a = ZEV::rollPitchYawOf(ZEV::quatOf({ 0, row.pitchIn, row.yawIn }));
        EXPECT_NEAR(a.pitch, row.pitchOut, 1e-3);
        EXPECT_NEAR(a.yaw, row.yawOut, 1e-3);
    }
}

TEST(ShellOrientation, FreshShellAndAngleSetters)
{
    PluginShellClient client(PluginShell::get());
    ZvQuat q = client.getListenerQuat();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 0.0f) << "a fresh shell holds all zeros, not the identity";
    EXPECT_EQ(client.getListenerRoll(), 0.0f);
    EXPECT_EQ(client.getListenerPitch(), 0.0f);
    EXPECT_EQ(client.getListenerYaw(), 0.0f);

    // The setter starts from a quaternion of length zero, so the result has to be built from
    // angles; scaling what is stored could never reach length one.
    client.setListenerYaw(30.0f);
    q = client.getListenerQuat();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(client.getListenerYaw(), 30.0f, 1e-3f);

    // Setting 70 while the pitch reads 90 must neither stick at the pole nor lose the yaw of 30
    // set earlier.
    client.setListenerPitch(80.0f);
    EXPECT_NEAR(client.getListenerPitch(), 90.0f, 1e-3f);
    client.setListenerPitch(70.0f);
    EXPECT_NEAR(client.getListenerPitch(), 70.0f, 1e-3f);
    EXPECT_NEAR(client.getListenerYaw(), 30.0f, 1e-3f);

    // Written on the shell itself and read through the client, to show that both work on the same
    // stored value.
    PluginShell::get()->setListenerRoll(-20.0f);
    EXPECT_NEAR(client.getListenerRoll(), -20.0f, 1e-3f);
    EXPECT_NEAR(client.getListenerPitch(), 70.0f, 1e-3f);
    EXPECT_NEAR(client.getListenerYaw(), 30.0f, 1e-3f);
}

TEST(ShellOrientation, QuaternionIsStoredAsGiven)
{
    PluginShellClient client(PluginShell::get());
    // The length is the square root of 30, so exact equality shows that this setter does not
    // normalise.
    client.setListenerQuat({ 1.0f, 2.0f, 3.0f, 4.0f });
    ZvQuat const q = client.getListenerQuat();
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 2.0f);
    EXPECT_EQ(q.z, 3.0f);
    EXPECT_EQ(q.w, 4.0f);

    client.setListenerQuat({ 0.0f, 0.7071f, 0.0f, 0.7071f });
    EXPECT_NEAR(client.getListenerRoll(), 0.0f, 1e-3f);
    EXPECT_NEAR(client.getListenerPitch(), 0.0f, 1e-3f);
    EXPECT_NEAR(client.getListenerYaw(), 90.0f, 2e-3f);
    // Yaw is replaced, not added: 90 followed by 30 reads 30, not 120.
    client.setListenerYaw(30.0f);
    EXPECT_NEAR(client.getListenerRoll(), 0.0f, 1e-3f);
    EXPECT_NEAR(client.getListenerPitch(), 0.0f, 1e-3f);
    EXPECT_NEAR(client.getListenerYaw(), 30.0f, 1e-3f);
}

// Two writers and two readers: every value read is one that a writer
// stored whole ({k, k, k, k} or {-k, -k, -k, -k}).
TEST(ShellOrientation, ReadersNeverSeeAMixOfTwoWrites)
{
    PluginShellClient client(PluginShell::get());
    // Gives the readers a whole value to find if they run before either writer.
    client.setListenerQuat({ 0, 0, 0, 0 });
    std::atomic<bool> stop { false };
    std::atomic<long> torn { 0 };
    std::atomic<long> reads { 0 };
    std::vector<std::thread> threads;
    for (float sign : { 1.0f, -1.0f })
        threads.emplace_back([&, sign] {
            for (int k = 1; !stop.load(std::memory_order_relaxed); ++k) {
                // The wrap keeps neighbouring values distinct, since above 2^24 adjacent integers
                // can round to the same float and hide a mix. Opposite signs make a mix of the two
                // writers visible too, such as {5, 5, -5, -5}.
                float const v = sign * float(k % 1000000);
                client.setListenerQuat({ v, v, v, v });
            }
        });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                ZvQuat const q = client.getListenerQuat();
                if (q.x != q.y || q.y != q.z || q.z != q.w)
                    torn.fetch_add(1);
                reads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    // Run for a number of reads rather than a time: a loaded machine under a
    // sanitizer may give the readers few turns.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (reads.load() < 20000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Both kinds of thread loop until this is set, so it has to come before the joins.
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    // Without this, a run that ended at the deadline with hardly any reads would pass having shown
    // nothing.
    EXPECT_GE(reads.load(), 20000);
}

} // namespace

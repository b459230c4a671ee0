// Who turns the listener: Helmix's parameters, the video views or a head
// tracker, decided each tick without two of them fighting.
#include "control/ListenerOrientation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ZEV::PluginShell;
using ZEV::PluginShellClient;
using ZEV::ZvQuat;
using ZEV::Audio::ListenerAngles;
using ZEV::Audio::ListenerParameters;
using SourceType = PluginShell::OrientationSourceType;

// Counts the writes as well as keeping the value, so a test can tell "not written" from "written
// with the same angles".
class FakeParameters : public ListenerParameters {
public:
    ListenerAngles get() const override { return angles; }
    void set(ListenerAngles value) override
    {
        angles = value;
        ++sets;
    }
    ListenerAngles angles;
    int sets = 0;
};

// Compares component by component. q and -q are the same rotation but would fail here, so the sign
// of the result is fixed too.
void expectQuat(ZvQuat q, ZvQuat expected, const char* what)
{
    EXPECT_NEAR(q.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(q.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(q.z, expected.z, 1e-4f) << what;
    EXPECT_NEAR(q.w, expected.w, 1e-4f) << what;
}

TEST(ListenerQuat, ExamplesOfEachAxis)
{
    // The sine and cosine of 45 degrees, because a quaternion holds half the angle of a 90 degree
    // turn.
    const float h = 0.70710678f;
    struct Case {
        ListenerAngles angles;
        ZvQuat expected;
        const char* what;
    };
    // Each axis alone fixes its sign: yaw turns positively about y, while pitch and roll turn
    // negatively about x and z.
    const Case cases[] = {
        { { 0.0, 0.0, 0.0 }, { 0.0f, 0.0f, 0.0f, 1.0f }, "none" },
        { { 90.0, 0.0, 0.0 }, { 0.0f, h, 0.0f, h }, "yaw 90" },
        { { 0.0, 90.0, 0.0 }, { -h, 0.0f, 0.0f, h }, "pitch 90" },
        { { 0.0, 0.0, 90.0 }, { 0.0f, 0.0f, -h, h }, "roll 90" },
    };
    for (const auto& c : cases)
        expectQuat(ZEV::Audio::listenerQuatFromAngles(c.angles), c.expected, c.what);
}

TEST(ListenerQuat, IsTheProductOfYawThenPitchThenRoll)
{
    // qY(yaw) qX(-pitch) qZ(-roll), multiplied out by hand here.
    const double yaw = 30.0, pitch = 20.0, roll = 10.0;
    // Degrees to radians and halved in one factor, pi / 360: a yaw of 30 becomes 15 degrees, with
    // sine 0.2588 and cosine 0.9659.
    const double d = 3.14159265358979323846 / 360.0;
    const ZvQuat qy { 0.0f, float(std::sin(yaw * d)), 0.0f, float(std::cos(yaw * d)) };
    const ZvQuat qx { float(std::sin(-pitch * d)), 0.0f, 0.0f, float(std::cos(-pitch * d)) };
    const ZvQuat qz { 0.0f, 0.0f, float(std::sin(-roll * d)), float(std::cos(-roll * d)) };
    // The Hamilton product with a on the left. It doesn't commute, so this test catches a wrong
    // order of the axes, which single-axis examples cannot.
    auto product = [](ZvQuat a, ZvQuat b) {
        return ZvQuat { a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z };
    };
    expectQuat(ZEV::Audio::listenerQuatFromAngles({ yaw, pitch, roll }), product(product(qy, qx), qz), "30 20 10");
}

class OrientationRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client works on the shell that PluginShell::get() returns, which outlives each test.
        // The source and orientation are set here, and the source is put back in TearDown, so no
        // test starts from another's tracker.
        shell.setOrientationSourceType(SourceType::Video);
        shell.setListenerQuat(ZvQuat { 0.0f, 0.0f, 0.0f, 1.0f });
    }
    void TearDown() override { shell.setOrientationSourceType(SourceType::Video); }

    PluginShellClient shell { PluginShell::get() };
    FakeParameters parameters;
    ZvQuat applied { 0.1f, 0.2f, 0.3f, 0.4f }; // a value no rule would make
};

TEST_F(OrientationRules, TrackerDrivesAndGetFromVideoOnFollowsIt)
{
    shell.setOrientationSourceType(SourceType::Osc);
    shell.setListenerYaw(40.0f);
    // A true result goes with a new value in applied. The angles flow from the shell to the
    // parameters, and the source stays with the tracker.
    EXPECT_TRUE(followListenerOrientation(shell, true, parameters, applied));
    EXPECT_EQ(shell.getOrientationSourceType(), SourceType::Osc);
    EXPECT_EQ(parameters.sets, 1);
    EXPECT_NEAR(parameters.angles.yaw, 40.0, 1e-3);
    EXPECT_NEAR(parameters.angles.pitch, 0.0, 1e-3);
    expectQuat(applied, shell.getListenerQuat(), "the tracker's orientation");
}

TEST_F(OrientationRules, TrackerDrivesAndGetFromVideoOffMovesNothing)
{
    shell.setOrientationSourceType(SourceType::Osc);
    const ZvQuat tracker = ZEV::Audio::listenerQuatFromAngles({ 40.0, 0.0, 0.0 });
    shell.setListenerQuat(tracker);
    // Angles far from the tracker's, so a copy in either direction would show.
    parameters.angles = { -90.0, 10.0, 5.0 };
    const ZvQuat before = applied;
    // False tells the caller that applied was left alone; it still holds the fixture's unlikely
    // start value.
    EXPECT_FALSE(followListenerOrientation(shell, false, parameters, applied));
    EXPECT_EQ(shell.getOrientationSourceType(), SourceType::Osc);
    EXPECT_EQ(parameters.sets, 0);
    expectQuat(shell.getListenerQuat(), tracker, "the shell keeps the tracker's");
    expectQuat(applied, before, "the audio keeps its last");
}

TEST_F(OrientationRules, SwitchingGetFromVideoOffHandsTheShellToTheParametersAtOnce)
{
    shell.setListenerYaw(-60.0f);
    // The video says -60 and the parameters say 90, so the result shows which of them won.
    parameters.angles = { 90.0, 0.0, 0.0 };
    // One call must change the source, the shell and applied together; a tick in between with
    // mixed values would be heard or seen as a jump back.
    EXPECT_TRUE(followListenerOrientation(shell, false, parameters, applied));
    EXPECT_EQ(shell.getOrientationSourceType(), SourceType::Parameters);
    const ZvQuat expected = ZEV::Audio::listenerQuatFromAngles(parameters.angles);
    expectQuat(shell.getListenerQuat(), expected, "the shell jumps to the parameters");
    expectQuat(applied, expected, "and so does the audio");
    // The parameters are the source now, so writing them back would only feed their own value
    // round again.
    EXPECT_EQ(parameters.sets, 0);
}

TEST_F(OrientationRules, GetFromVideoOnTakesTheVideoBackAndFollowsIt)
{
    shell.setOrientationSourceType(SourceType::Parameters);
    shell.setListenerQuat(ZEV::Audio::listenerQuatFromAngles({ 0.0, 30.0, 0.0 }));
    // The orientation already in the shell is kept when the video takes over, and the parameters,
    // still at zero, move to it.
    EXPECT_TRUE(followListenerOrientation(shell, true, parameters, applied));
    EXPECT_EQ(shell.getOrientationSourceType(), SourceType::Video);
    // Compared with the shell's own reading and not with 30, since the rule is that the two agree.
    EXPECT_NEAR(parameters.angles.pitch, shell.getListenerPitch(), 1e-4);
    expectQuat(applied, shell.getListenerQuat(), "the video's orientation");
}

} // namespace

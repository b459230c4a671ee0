// The breakout player's camera as the listener orientation's source: drags
// in the sphere view turn it by 0.1 degree per pixel and write (x, y, -z, -w)
// to the shell; with an OSC source it follows the shell instead.
#include "on_screen.h"
#include "spatialiser/breakout/BreakoutPlayer.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

using ZEV::BreakoutPlayer;
using Source = ZEV::PluginShell::OrientationSourceType;

namespace {

// Compares component by component, so q and -q fail as different although they are the same
// rotation: the signs written to the shell are part of what is tested. A zero's sign does not show
// here.
void expectQuat(ZEV::ZvQuat got, float x, float y, float z, float w)
{
    EXPECT_NEAR(got.x, x, 1e-6f);
    EXPECT_NEAR(got.y, y, 1e-6f);
    EXPECT_NEAR(got.z, z, 1e-6f);
    EXPECT_NEAR(got.w, w, 1e-6f);
}

// Presses at (100, 100) and sends a single drag event dx to the right, with no vertical part and
// no release.
void drag(BreakoutPlayer& player, float dx)
{
    juce::Point<float> const start(100.0f, 100.0f);
    player.mouseDown(gui_test::mouseAt(player, start, {}, start, false));
    player.mouseDrag(gui_test::mouseAt(player, start + juce::Point<float>(dx, 0.0f), {}, start, true));
}

// Brings the player to a known start: on screen, sending, GL running, camera at the identity. The
// wait uses EXPECT because gtest's ASSERT macros return, which a constructor does not allow, so a
// timeout fails the test but its body still runs.
struct PlayerRig {
    PlayerRig()
    {
        breakout_test::putOnScreen(player, 800, 400);
        player.setSendOrientation(true);
        EXPECT_TRUE(breakout_test::waitForGl(player));
        player.resetCameraRotation();
    }
    BreakoutPlayer player;
};

} // namespace

// 50 pixels at 0.1 degree make 5 degrees about y. A quaternion holds the half angle, so y is sin
// 2.5° = 0.0436 and w is cos 2.5° = 0.9990; the shell gets w as -0.9990.
TEST(PlayerOrientation, FiftyPixelDragTurnsFiveDegreesAndTellsTheShell)
{
    PlayerRig rig;
    drag(rig.player, 50.0f);
    auto const q = rig.player.getCameraRotation();
    auto const expected = glm::angleAxis(glm::radians(5.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(q.x, expected.x, 1e-6f);
    EXPECT_NEAR(q.y, expected.y, 1e-6f);
    EXPECT_NEAR(q.z, expected.z, 1e-6f);
    EXPECT_NEAR(q.w, expected.w, 1e-6f);
    expectQuat(rig.player.getShellClient().getListenerQuat(), expected.x, expected.y, -expected.z, -expected.w);
}

TEST(PlayerOrientation, NoTurnInTheFlatViewOrWithAnOscSource)
{
    PlayerRig rig;
    rig.player.setMode(BreakoutPlayer::Flat);
    drag(rig.player, 50.0f);
    EXPECT_FLOAT_EQ(rig.player.getCameraRotation().w, 1.0f);

    // Back in the sphere view, only the orientation source can stop the drag. A 5 degree turn
    // would bring w down to 0.9990.
    rig.player.setMode(BreakoutPlayer::Sphere);
    rig.player.setSendOrientation(false);
    drag(rig.player, 50.0f);
    EXPECT_FLOAT_EQ(rig.player.getCameraRotation().w, 1.0f);
}

TEST(PlayerOrientation, ResetWritesTheIdentity)
{
    PlayerRig rig;
    // Turns the camera away first, so that the reset has something to undo.
    rig.player.rotateCameraX(30.0f);
    rig.player.resetCameraRotation();
    auto const l = rig.player.getShellClient().getListenerQuat();
    expectQuat(l, 0.0f, 0.0f, -0.0f, -1.0f);
    // Negating the identity's z gives -0.0, which a near comparison takes for 0.0, so the sign bit
    // is checked by itself.
    EXPECT_TRUE(std::signbit(l.z));
}

TEST(PlayerOrientation, FollowsTheShellOnlyWhileNotSendingAndOnlyARealRotation)
{
    PlayerRig rig;
    auto& shell = rig.player.getShellClient();
    auto const turned = glm::angleAxis(glm::radians(20.0f), glm::vec3(0.0f, 1.0f, 0.0f));

    // "Mouse": another writer's quaternion is not followed.
    shell.setListenerQuat({ turned.x, turned.y, -turned.z, -turned.w });
    rig.player.followShellOrientation();
    EXPECT_FLOAT_EQ(rig.player.getCameraRotation().w, 1.0f);

    // Following negates z and w once more, which undoes the shell's form: 20 degrees about y comes
    // back as y 0.1736, w 0.9848.
    rig.player.setSendOrientation(false);
    rig.player.followShellOrientation();
    EXPECT_NEAR(rig.player.getCameraRotation().y, turned.y, 1e-6f);
    EXPECT_NEAR(rig.player.getCameraRotation().w, turned.w, 1e-6f);

    // A zero quaternion (a tracker that never wrote) leaves the camera.
    shell.setListenerQuat({ 0.0f, 0.0f, 0.0f, 0.0f });
    rig.player.followShellOrientation();
    EXPECT_NEAR(rig.player.getCameraRotation().y, turned.y, 1e-6f);

    // Back on "Mouse", a drag turns the camera again.
    rig.player.setSendOrientation(true);
    EXPECT_EQ(shell.getOrientationSourceType(), Source::Video);
    auto const before = rig.player.getCameraRotation();
    drag(rig.player, 50.0f);
    // 5 degrees more or less than 20 moves y by about 0.04, far above the limit.
    EXPECT_GT(std::abs(rig.player.getCameraRotation().y - before.y), 1e-3f);
}

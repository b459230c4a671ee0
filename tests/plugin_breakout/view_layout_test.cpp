// The breakout view's sizes per projection, its layout, camera keys and
// saved attributes.
#include "on_screen.h"
#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <memory>

using ZEV::BreakoutPlayer;
using ZEV::BreakoutView;

namespace {

// Each test makes its own rig, so it starts from the view's default projection and sizes and sees
// nothing another test has set.
struct LayoutRig {
    LayoutRig() { setenv("AVAHI_COMPAT_NOWARN", "1", 1); }
    BreakoutView view;
};

} // namespace

TEST(ViewLayout, SizesAreLimitedPerProjection)
{
    LayoutRig rig;
    auto& view = rig.view;
    EXPECT_EQ(view.getBounds().getWidth(), 957); // the sphere's default
    struct Case {
        int projection, w, h, wantW, wantH;
    };
    // The limits depend on the projection. In projection 1 each side has its own minimum, so 500 x
    // 200 grows to 650 x 300 and 1200 x 500 stays as it is. In projection 2 the width is limited
    // first and the height follows as half of it: 500 gives 650 x 325, and 1200 gives 1200 x 600
    // although 500 was asked for.
    for (auto c : { Case { 1, 500, 200, 650, 300 }, Case { 2, 500, 200, 650, 325 }, Case { 2, 1200, 500, 1200, 600 },
                    Case { 1, 1200, 500, 1200, 500 } }) {
        // The projection must be set before the size, because setSize applies the limits of the
        // current projection and a switch brings back that projection's own size.
        view.setProjection(c.projection);
        view.setSize(c.w, c.h);
        EXPECT_EQ(view.getWidth(), c.wantW) << c.projection << " " << c.w << "x" << c.h;
        EXPECT_EQ(view.getHeight(), c.wantH) << c.projection << " " << c.w << "x" << c.h;
    }
}

TEST(ViewLayout, EachProjectionReturnsToItsSize)
{
    LayoutRig rig;
    auto& view = rig.view;
    view.setProjection(2);
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 650, 325)); // no flat size recorded yet
    view.setSize(1200, 600);
    view.setProjection(1);
    // The sphere was not resized here, so it comes back at its default size and not at the 1200 x
    // 600 just given to the flat projection.
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 957, 957));
    view.setProjection(2);
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 1200, 600));
}

TEST(ViewLayout, PlayerAndBorderInAThousandBySevenHundredView)
{
    LayoutRig rig;
    rig.view.setSize(1000, 700);
    EXPECT_EQ(rig.view.getPlayer().getBounds(), juce::Rectangle<int>(16, 61, 913, 623));
    // The border lies 2 pixels outside the player on every side: 16 - 2 = 14, 61 - 2 = 59, 913 + 4
    // = 917 and 623 + 4 = 627.
    EXPECT_EQ(rig.view.getBorderBounds(), juce::Rectangle<int>(14, 59, 917, 627));
}

TEST(ViewKeys, PlainKeysTurnTheCameraShiftADoesNot)
{
    LayoutRig rig;
    auto& player = rig.view.getPlayer();
    EXPECT_FALSE(rig.view.keyPressed(juce::KeyPress('a', {}, 'a'))); // no camera before the GL start
    breakout_test::putOnScreen(rig.view, 1000, 700);
    ASSERT_TRUE(breakout_test::waitForGl(player));
    player.setSendOrientation(true);
    // Gives the key checks a known start: a unit quaternion with w = 1 is no rotation at all.
    player.resetCameraRotation();
    EXPECT_FALSE(rig.view.keyPressed(juce::KeyPress('a', juce::ModifierKeys::shiftModifier, 'A')));
    EXPECT_FLOAT_EQ(player.getCameraRotation().w, 1.0f);

    EXPECT_TRUE(rig.view.keyPressed(juce::KeyPress('a', {}, 'a')));
    // One press turns by 2 degrees about the y axis. A quaternion stores the sine of half the
    // angle, so y is sin(1 degree), about 0.01745.
    auto const turned = glm::angleAxis(glm::radians(2.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(player.getCameraRotation().y, turned.y, 1e-6f);
    EXPECT_TRUE(rig.view.keyPressed(juce::KeyPress('d', {}, 'd')));
    // The turn from D is equal and opposite to that from A, so the two presses cancel.
    EXPECT_NEAR(player.getCameraRotation().y, 0.0f, 1e-6f);
    EXPECT_TRUE(rig.view.keyPressed(juce::KeyPress('w', {}, 'w')));
    // Only the size of the tilt about x is checked, so either sign passes.
    EXPECT_GT(std::abs(player.getCameraRotation().x), 1e-3f);
    EXPECT_TRUE(rig.view.keyPressed(juce::KeyPress('r', {}, 'r')));
    EXPECT_FLOAT_EQ(player.getCameraRotation().w, 1.0f);
    EXPECT_FALSE(rig.view.keyPressed(juce::KeyPress('x', {}, 'x')));
}

TEST(ViewSettings, RoundTripAndLimits)
{
    // Declared outside the block so that the attributes outlive the view that wrote them.
    juce::XmlElement saved("state");
    {
        LayoutRig rig;
        rig.view.setProjection(2);
        rig.view.setSize(1000, 500);
        rig.view.saveSettings(&saved);
    }
    EXPECT_EQ(saved.getIntAttribute("EquiWidth"), 1000);
    EXPECT_EQ(saved.getIntAttribute("EquiHeight"), 500);
    EXPECT_EQ(saved.getIntAttribute("SphericalWidth"), 957);
    EXPECT_EQ(saved.getIntAttribute("SphericalHeight"), 957);
    EXPECT_EQ(saved.getIntAttribute("windowProj"), 2);

    // A fresh view has no sizes of its own to fall back on, so the flat 1000 x 500 below can only
    // come from the saved attributes.
    LayoutRig restored;
    restored.view.loadSettings(&saved);
    EXPECT_EQ(restored.view.getProjection(), 2);
    EXPECT_EQ(restored.view.getBounds(), juce::Rectangle<int>(0, 0, 1000, 500));
    // The load also has to restore the size of the projection that is not showing, which appears
    // only after this switch.
    restored.view.setProjection(1);
    EXPECT_EQ(restored.view.getBounds(), juce::Rectangle<int>(0, 0, 957, 957));

    // Sizes beyond the displays are limited to them; nothing saved: flat 650 x 325.
    juce::XmlElement huge("state");
    huge.setAttribute("SphericalWidth", 100000);
    huge.setAttribute("SphericalHeight", 100000);
    huge.setAttribute("windowProj", 1);
    LayoutRig limited;
    limited.view.loadSettings(&huge);
    auto const area = juce::Desktop::getInstance().getDisplays().getRectangleList(true).getBounds();
    // The view's minimum wins over a smaller display, hence the larger of the two as the bound.
    EXPECT_LE(limited.view.getWidth(), juce::jmax(650, area.getWidth()));
    EXPECT_LE(limited.view.getHeight(), juce::jmax(300, area.getHeight()));

    juce::XmlElement empty("state");
    LayoutRig blank;
    blank.view.loadSettings(&empty);
    // With no windowProj attribute the projection reads 0, which is neither of the values 1 and 2
    // that the combo offers.
    EXPECT_EQ(blank.view.getProjection(), 0);
    EXPECT_EQ(blank.view.getBounds(), juce::Rectangle<int>(0, 0, 650, 325));
}

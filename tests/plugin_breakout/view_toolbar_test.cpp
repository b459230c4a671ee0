// The breakout view's header and toolbar, what its buttons and combos do,
// and the "Orvane Player" window around it.
#include "on_screen.h"
#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/breakout/BreakoutWindow.h"
#include "spatialiser/video/SharedGlRenderer.h"

using ZEV::BreakoutPlayer;
using ZEV::BreakoutView;
using ZEV::BreakoutWindow;
using namespace breakout_test;

namespace {

// A view at 1000 x 700 whose start-up notifications have already run. Without that wait, a late
// combo choice could arrive in the middle of a test and change the projection or the control the
// test has just set.
struct ViewRig {
    ViewRig()
    {
        setenv("AVAHI_COMPAT_NOWARN", "1", 1);
        view.setSize(1000, 700);
        // The combos' first choices arrive as posted notifications: a call
        // posted now runs after them.
        bool delivered = false;
        juce::MessageManager::callAsync([&delivered] { delivered = true; });
        // A constructor cannot use the ASSERT macros, since they return a value-less result from
        // the function, so a timeout is recorded as a failure and the test goes on.
        EXPECT_TRUE(gui_test::pumpUntil([&] { return delivered; })) << "the combos' first choices never arrived";
    }
    BreakoutView view;
};

} // namespace

TEST(ViewHeader, CombosStartOnTheSphereAndTheMouse)
{
    ViewRig rig;
    auto& header = rig.view.getHeader();
    auto& projection = header.getProjectionCombo();
    ASSERT_EQ(projection.getNumItems(), 2);
    EXPECT_EQ(projection.getItemText(0), "360 View");
    EXPECT_EQ(projection.getItemText(1), "Global Equirect");
    // Item indexes start at 0 but ids start at 1, and the id is the projection number: id 1 is the
    // sphere, id 2 the flat picture.
    EXPECT_EQ(projection.getSelectedId(), 1);
    EXPECT_EQ(header.getControlCombo().getItemText(0), "Mouse");
    EXPECT_EQ(header.getControlCombo().getSelectedId(), 1);
    EXPECT_TRUE(rig.view.getPlayer().isSendingOrientation());

    // The layout keeps gaps of 15 pixels. The header ends at 930 and the button column starts at
    // 945; that column ends at 945 + 40 = 985 and 60 + 625 = 685, each 15 short of the view's
    // edge. The first combo ends at 15 + 125 = 140 and the second starts at 155.
    EXPECT_EQ(header.getBounds(), juce::Rectangle<int>(0, 0, 930, 60));
    EXPECT_EQ(projection.getBounds(), juce::Rectangle<int>(15, 20, 125, 25));
    EXPECT_EQ(header.getControlCombo().getBounds(), juce::Rectangle<int>(155, 20, 125, 25));
    EXPECT_EQ(rig.view.getPopoutButton().getBounds(), juce::Rectangle<int>(945, 0, 40, 60));
    EXPECT_EQ(rig.view.getToolbar().getBounds(), juce::Rectangle<int>(945, 60, 40, 625));

    // Choosing the flat projection in the combo switches the view.
    projection.setSelectedId(2, juce::sendNotificationSync);
    // The synchronous notification has run the combo's handler before setSelectedId returns, so
    // the results can be checked without pumping messages.
    EXPECT_EQ(rig.view.getProjection(), 2);
    EXPECT_EQ(rig.view.getPlayer().getMode(), 2);
    EXPECT_EQ(rig.view.getBounds(), juce::Rectangle<int>(0, 0, 650, 325)); // no flat size recorded yet
}

TEST(ViewToolbar, ButtonsDriveThePlayer)
{
    ViewRig rig;
    auto& view = rig.view;
    auto& player = view.getPlayer();
    EXPECT_EQ(view.getToolbar().getNumChildComponents() >= 3, true);
    EXPECT_EQ(view.getVrButton().getParentComponent(), nullptr); // never shown
    EXPECT_EQ(view.getOpacityButton().getTooltip(), "Opacity");
    EXPECT_EQ(view.getGridButton().getTooltip(), "Grid (Key: G)");
    EXPECT_EQ(view.getLoudnessButton().getTooltip(), "Loudness visualization");
    EXPECT_EQ(view.getPopoutButton().getTooltip(), "Breakout Video");
    EXPECT_EQ(view.getVrButton().getTooltip(), "Toggle headset playback");

    // Sphere: no opacity or grid.
    EXPECT_FALSE(view.getOpacityButton().isEnabled());
    EXPECT_FALSE(view.getGridButton().isEnabled());
    // The buttons follow the projection even when it is set on the view directly and not through
    // the combo.
    view.setProjection(2);
    EXPECT_TRUE(view.getOpacityButton().isEnabled());
    EXPECT_TRUE(view.getGridButton().isEnabled());

    // Setting the toggle state with a synchronous notification runs the button's handler at once,
    // as a click would, without needing the view on screen.
    view.getGridButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(player.isGridShown());
    view.getLoudnessButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(player.isLoudnessShown());
    view.getOpacityButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(player.getOpacitySliderPopup().isVisible());
    player.getOpacitySliderPopup().getSlider().setValue(75.0, juce::sendNotificationSync);
    // The player keeps the slider's own scale: 75 on the slider is 75 in the player, not 0.75.
    EXPECT_FLOAT_EQ(player.getOpacity(), 75.0f);
    view.getOpacityButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(player.getOpacitySliderPopup().isVisible());

    int popped = 0;
    view.setPopoutWindowButtonCallback([&] { ++popped; });
    view.getPopoutButton().triggerClick(); // posted: runs from the message loop
    EXPECT_TRUE(gui_test::pumpUntil([&] { return popped > 0; })) << "the pop-out callback never ran";
    // The wait ends at the first call, so this checks that one click had not already run the
    // callback twice.
    EXPECT_EQ(popped, 1);
    EXPECT_TRUE(view.getPopoutButton().getToggleState()); // always looks on
}

TEST(ViewToolbar, APressOutsideClosesTheOpacityPopup)
{
    ViewRig rig;
    auto& view = rig.view;
    putOnScreen(view, 1000, 500);
    view.setProjection(2);
    view.getOpacityButton().setToggleState(true, juce::sendNotificationSync);
    auto& popup = view.getPlayer().getOpacitySliderPopup();
    ASSERT_TRUE(popup.isVisible());
    // The popup sits in the player's top right corner: it starts 241 pixels before the right edge
    // and is 241 wide. Its place is taken from the player's width, so the check holds for whatever
    // size the view has after the switch.
    EXPECT_EQ(popup.getBounds(), juce::Rectangle<int>(view.getPlayer().getWidth() - 241, 0, 241, 44));

    // Inside the popup: it stays.
    auto inside = popup.getScreenBounds().getCentre().toFloat();
    // The event belongs to the popup and carries positions in the popup's coordinates, yet it is
    // handed to the view. The view therefore has to tell presses on its children from presses
    // elsewhere. A null source component makes getLocalPoint convert from screen coordinates.
    view.mouseDown(gui_test::mouseAt(popup, popup.getLocalPoint(nullptr, inside), {}, popup.getLocalPoint(nullptr, inside), false));
    EXPECT_TRUE(popup.isVisible());
    // Anywhere else: it closes and the button goes off.
    juce::Point<float> const elsewhere(20.0f, 200.0f);
    // The point is near the view's left edge and well below the popup's 44 pixel strip, so it
    // cannot fall inside it.
    view.mouseDown(gui_test::mouseAt(view, elsewhere, {}, elsewhere, false));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(view.getOpacityButton().getToggleState());
}

TEST(Window, OrvanePlayerAlwaysOnTopClosesThroughItsCallback)
{
    ViewRig rig;
    BreakoutWindow* closedWith = nullptr;
    {
        // The callback only records the window. It must not delete it, because this window lives
        // on the stack and ends with the block.
        BreakoutWindow window([&](BreakoutWindow* w) { closedWith = w; });
        // The rig keeps ownership of the view, which has to outlive the window. The true makes the
        // window fit itself to the content, so the view keeps its 1000 pixels of width.
        window.setContentNonOwned(&rig.view, true);
        window.setVisible(true);
        EXPECT_EQ(window.getName(), "Orvane Player");
        EXPECT_TRUE(window.isAlwaysOnTop());
        EXPECT_TRUE(window.isResizable());
        EXPECT_TRUE(window.isUsingNativeTitleBar());
        EXPECT_EQ(window.getContentComponent(), &rig.view);
        // Called directly in place of a user's action; the window passes itself to the callback,
        // so the owner knows which one to close.
        window.popoutWindowButtonCallback();
        EXPECT_EQ(closedWith, &window);
    }
    // The window left its content alone.
    EXPECT_EQ(rig.view.getParentComponent(), nullptr);
    EXPECT_EQ(rig.view.getWidth(), 1000);
}

/*
 * Drives the panner view without the rest of the editor, to check that its buttons and the
 * processor's saved view state stay in step. State goes one way through updateUiFromProcessor(),
 * which must be called after a field is stored, and the other way through button clicks that write
 * the fields. The tests reach the handlers by synchronous toggles, direct calls or posted clicks,
 * and only the posted ones need the message loop. Rules that depend on the current mode, such as
 * rotation in 3D only, are checked on both sides.
 */
#include "editor_test_support.h"

#include "spatialiser/editor/PannerView.h"

namespace {

using namespace editor_test;
using S = ZEV::Audio::Source;

// Gives each test a fresh seven-channel processor and a view at the size it has inside the editor,
// 580 x 803.
class PannerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        processor = makeSpatialiser(7);
        view = std::make_unique<ZEV::PannerView>(*processor);
        view->setBounds(0, 0, 580, 803);
    }
    // Declared before the view so that it is destroyed after it; the view is built on a reference
    // to this processor.
    std::unique_ptr<ZEV::Audio::ZEVSpatialiser> processor;
    std::unique_ptr<ZEV::PannerView> view;
};

TEST_F(PannerViewTest, Layout)
{
    // The toolbar takes the last 40 of 580 and a gap of 15 leaves 525 for the panners. The
    // equirect picture is half as high as wide, 525 / 2 = 262 rounded down, and the lower row
    // starts at 262 + 15 = 277.
    EXPECT_EQ(view->getPannerEquirect().getBounds(), juce::Rectangle<int>(0, 0, 525, 262));
    EXPECT_EQ(view->getUpperToolbar().getBounds(), juce::Rectangle<int>(540, 0, 40, 262));
    EXPECT_EQ(view->getPanner2d().getBounds(), juce::Rectangle<int>(0, 277, 525, 525));
    // The 2D and 3D panners share one place, as only one of them is shown at a time.
    EXPECT_EQ(view->getPanner3d().getBounds(), juce::Rectangle<int>(0, 277, 525, 525));
    EXPECT_EQ(view->getLowerToolbar().getBounds(), juce::Rectangle<int>(540, 277, 40, 525));
    EXPECT_FALSE(view->getPanner3d().isVisible());
    EXPECT_FALSE(view->getRotationButton().isVisible());
    // The rotation button's place is under the 2D/3D button.
    EXPECT_EQ(view->getRotationButton().getY(), view->getSwitch3dButton().getBottom() + 2);
}

TEST_F(PannerViewTest, ZoomButtonsFollowTheMapSize)
{
    struct Case {
        float mapSize;
        bool zoomIn, zoomOut;
    };
    // A smaller map means closer in: at 10 there is no zooming in further, at 100 no zooming out,
    // and in between both work.
    for (Case c : { Case { 10.0f, false, true }, Case { 50.0f, true, true }, Case { 100.0f, true, false } }) {
        processor->mapSize.store(c.mapSize);
        view->updateUiFromProcessor();
        EXPECT_EQ(view->getZoomInButton().isEnabled(), c.zoomIn) << c.mapSize;
        EXPECT_EQ(view->getZoomOutButton().isEnabled(), c.zoomOut) << c.mapSize;
    }
    processor->mapSize.store(50.0f);
    // triggerClick() posts the click, so messages must be pumped before the map size changes. One
    // step in takes 10 off: 50 becomes 40.
    view->getZoomInButton().triggerClick();
    gui_test::pumpUntil([&] { return processor->mapSize.load() != 50.0f; }, 1000);
    EXPECT_FLOAT_EQ(processor->mapSize.load(), 40.0f);
}

TEST_F(PannerViewTest, ArrangeButtonIsLitWhileSourcesSitOnTheLayout)
{
    struct Case {
        ZEV::InputTypes type;
        float azimuth0, azimuth1;
        bool lit;
    };
    // The match is strict: 0.001 degrees off, or left and right swapped, turns the light off. Left
    // uses source 0 alone, so the 99 on source 1 does not count. The B-format types have no layout
    // to miss and are lit at any azimuth.
    Case const cases[] = {
        { ZEV::Stereo, -45.0f, 45.0f, true },
        { ZEV::Stereo, -45.0f, 45.001f, false },
        { ZEV::Stereo, 45.0f, -45.0f, false },
        { ZEV::Left, 0.0f, 99.0f, true },
        { ZEV::BFormatAmbiX1st, 13.0f, 99.0f, true },
        { ZEV::BFormatFuMa1st, 13.0f, 99.0f, true },
    };
    for (auto const& c : cases) {
        processor->setInputType(c.type);
        for (int i = 0; i < 2; ++i) {
            setParam(*processor, i, S::Azimuth, i == 0 ? c.azimuth0 : c.azimuth1);
            setParam(*processor, i, S::Elevation, 0.0f);
            setParam(*processor, i, S::Distance, 1.0f);
        }
        view->updateUiFromProcessor();
        EXPECT_EQ(view->getArrangeButton().getToggleState(), c.lit)
            << "type " << c.type << " azimuths " << c.azimuth0 << ", " << c.azimuth1;
    }
    // Arranging puts them back and lights the button.
    processor->setInputType(ZEV::Stereo);
    setParam(*processor, 1, S::Azimuth, 10.0f);
    view->updateUiFromProcessor();
    ASSERT_FALSE(view->getArrangeButton().getToggleState());
    // The click moves the sources; the lit state is worked out again only by the update that
    // follows.
    view->buttonClicked(&view->getArrangeButton());
    view->updateUiFromProcessor();
    EXPECT_TRUE(view->getArrangeButton().getToggleState());
}

TEST_F(PannerViewTest, SavedViewSwitchesTo3dAndTheRotationCycles)
{
    processor->panner3dVisible.store(true);
    view->updateUiFromProcessor();
    EXPECT_TRUE(view->getPanner3d().isVisible());
    EXPECT_TRUE(view->getRotationButton().isVisible());
    EXPECT_TRUE(view->getSwitch3dButton().getToggleState());

    auto& rotation = view->getRotationButton();
    // Each click adds 90 degrees and 270 + 90 wraps to 0. The processor holds the new angle at
    // once, while the picture is still turning.
    int const expected[] = { 90, 180, 270, 0 };
    for (int step : expected) {
        view->buttonClicked(&rotation);
        EXPECT_EQ(processor->panner3dRotationDeg.load(), step);
    }
    // The view is not on screen, so its quarter turn never finishes: a
    // 2D/3D click meanwhile is ignored and the button keeps showing 3D.
    ASSERT_TRUE(view->getPanner3d().currentlyAnimating());
    // The toggle has already flipped the button when its handler runs, so refusing the switch
    // includes turning the button back on.
    view->getSwitch3dButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_TRUE(view->getPanner3d().isVisible());
    EXPECT_TRUE(processor->panner3dVisible.load());
    EXPECT_TRUE(view->getSwitch3dButton().getToggleState());
}

TEST_F(PannerViewTest, In2dTheRotationButtonIsHiddenAndInert)
{
    // Going to 3D and back, with no rotation in between, leaves no turn running that would block
    // the switch to 2D.
    view->getSwitch3dButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(view->getRotationButton().isVisible());
    view->getSwitch3dButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(view->getPanner3d().isVisible());
    EXPECT_FALSE(processor->panner3dVisible.load());
    EXPECT_FALSE(view->getRotationButton().isVisible());
    processor->panner3dRotationDeg.store(90);
    // The direct call gets past the hidden button, so the handler itself must leave the stored 90
    // alone.
    view->buttonClicked(&view->getRotationButton());
    EXPECT_EQ(processor->panner3dRotationDeg.load(), 90);
}

TEST_F(PannerViewTest, GridButtonsWriteTheProcessor)
{
    // JUCE notifies only when the toggle state really changes, so this relies on both grids being
    // on in a new view.
    view->getGridButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(processor->equirectGridVisible.load());
    view->getGrid2dButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(processor->panner2dGridVisible.load());
    processor->equirectGridVisible.store(true);
    view->updateUiFromProcessor();
    EXPECT_TRUE(view->getGridButton().getToggleState());
}

TEST_F(PannerViewTest, ClickOutsideClosesTheOpacityPopup)
{
    juce::Component window;
    window.setBounds(0, 0, 700, 900);
    window.addAndMakeVisible(*view);
    auto& popup = view->getPannerEquirect().getOpacitySliderPopup();
    view->getOpacityButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(popup.isVisible());
    // A press inside the pop-up keeps it.
    view->mouseDown(gui_test::mouseAt(popup, { 5.0f, 5.0f }, {}, { 5.0f, 5.0f }, false));
    EXPECT_TRUE(popup.isVisible());
    // A press on another component closes it.
    view->mouseDown(gui_test::mouseAt(view->getPanner2d(), { 100.0f, 100.0f }, {}, { 100.0f, 100.0f }, false));
    EXPECT_FALSE(popup.isVisible());
    // The button must go out together with the pop-up, or the next click would switch it off
    // instead of opening the pop-up again.
    EXPECT_FALSE(view->getOpacityButton().getToggleState());
    // The fixture owns the view and outlives this local window, so the view is detached before the
    // window goes.
    window.removeChildComponent(view.get());
}

} // namespace

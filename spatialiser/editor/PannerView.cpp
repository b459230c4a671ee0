/*
 * Builds and lays out the video panner, the 2D map, the 3D view and their toolbars, and carries
 * button presses to them and to the processor. Clicks go through buttonClicked(), which stores
 * view state in the processor where there is one and acts on the panners. In the other direction,
 * updateUiFromProcessor() reads that state back and sets the buttons, mostly without notification
 * so that a refresh does not count as a click. The exception is the 2D/3D switch, which is sent
 * through buttonClicked() on purpose, since the view itself has to change.
 */
#include "spatialiser/editor/PannerView.h"

#include "spatialiser/processor/PluginProcessor.h"
#include "spatialiser/editor/ToolbarGlyphs.h"

#include <cmath>

namespace ZEV {

PannerView::PannerView(Audio::ZEVSpatialiser& processor)
    : panner2d(processor), pannerEquirect(processor), panner3d(processor)
{
    // Holding the shared pointer keeps the renderer alive until the destructor has taken this
    // listener off again.
    renderer = SharedGlRenderer::get();
    renderer->addChangeListener(this);

    panner2d.setComponentID("Panner2d");
    addAndMakeVisible(panner2d);
    panner3d.setComponentID("Panner3d");
    // Added after the 2D map and given the same bounds, so it covers the map when shown. The map
    // itself is not hidden.
    addAndMakeVisible(panner3d);
    panner3d.setVisible(false);
    addAndMakeVisible(pannerEquirect);
    addAndMakeVisible(upperToolbar);
    addAndMakeVisible(lowerToolbar);

    // Brings in presses outside this view as well, which mouseDown() needs to close the opacity
    // popup. One press may arrive through several of these registrations; the repeats find the
    // button already off and change nothing.
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    panner2d.addMouseListener(this, true);
    panner3d.addMouseListener(this, true);
    pannerEquirect.addMouseListener(this, true);
    pannerEquirect.addChangeListener(this);

    opacityButton.setPaths(Glyphs::opacity(), Glyphs::opacity());
    opacityButton.useAsToggle(true);
    opacityButton.addListener(this);
    opacityButton.setTooltip(kOpacityTooltip);
    gridButton.setPaths(Glyphs::gridOff(), Glyphs::gridOn());
    gridButton.useAsToggle(true);
    // Set without notification, so that building the view does not write to the processor's stored
    // grid state. The first refresh puts the stored value in.
    gridButton.setToggleState(true, juce::dontSendNotification);
    gridButton.addListener(this);
    gridButton.setTooltip(kGridTooltip);
    trackingButton.setPaths(Glyphs::tracker(), Glyphs::tracker());
    trackingButton.useAsToggle(true);
    trackingButton.addListener(this);
    trackingButton.setTooltip(kTrackerTooltip);
    upperToolbar.addAndMakeVisible(std::vector<juce::Component*> { &opacityButton, &gridButton });

    trackerFailButton = std::make_unique<juce::DrawableButton>("trackerFail", juce::DrawableButton::ImageFitted);
    addAndMakeVisible(*trackerFailButton);
    trackerFailButton->addListener(this);
    trackerFailButton->setVisible(false);
    upperToolbar.addAndMakeVisible(std::vector<juce::Component*> { &trackingButton });

    zoomInButton.setPaths(Glyphs::zoomIn(), {});
    zoomInButton.addListener(this);
    zoomInButton.setTooltip(kZoomInTooltip);
    zoomOutButton.setPaths(Glyphs::zoomOut(), {});
    zoomOutButton.addListener(this);
    zoomOutButton.setTooltip(kZoomOutTooltip);
    grid2dButton.setPaths(Glyphs::gridOff(), Glyphs::gridOn());
    grid2dButton.useAsToggle(true);
    grid2dButton.setToggleState(true, juce::dontSendNotification);
    grid2dButton.addListener(this);
    grid2dButton.setTooltip(kGridTooltip);
    arrangeButton.setPaths(Glyphs::arrange(), {});
    arrangeButton.addListener(this);
    arrangeButton.setTooltip(kArrangeTooltip);
    switch3dButton.setPaths(Glyphs::twoDTo3D(), Glyphs::twoDTo3D());
    switch3dButton.addListener(this);
    switch3dButton.useAsToggle(true);
    switch3dButton.setToggleState(false, juce::dontSendNotification);
    switch3dButton.setTooltip(kSwitchTo3DTooltip);
    rotationButton.setPaths(Glyphs::rotation3d(), {});
    rotationButton.addListener(this);
    rotationButton.setTooltip(k3dRotationTooltip);
    lowerToolbar.addAndMakeVisible(
        std::vector<juce::Component*> { &zoomInButton, &zoomOutButton, &grid2dButton, &arrangeButton, &switch3dButton });
    // Added hidden, unlike its neighbours, because rotation applies to the 3D view only;
    // buttonClicked() shows it together with that view.
    lowerToolbar.addChildComponent(rotationButton);
}

// The desktop outlives this view and the shared renderer may, so neither may keep a pointer to it.
PannerView::~PannerView()
{
    renderer->removeChangeListener(this);
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    panner2d.removeMouseListener(this);
    panner3d.removeMouseListener(this);
    pannerEquirect.removeMouseListener(this);
    pannerEquirect.removeChangeListener(this);
}

// Closes the opacity popup on a press outside it. The position is converted from the component
// that was hit, which can be any one in the window.
void PannerView::mouseDown(const juce::MouseEvent& e)
{
    auto& popup = pannerEquirect.getOpacitySliderPopup();
    if (!popup.isVisible() || !opacityButton.isVisible() || e.eventComponent == nullptr)
        return;
    auto inside = [&e](juce::Component& c) {
        auto const p = c.getLocalPoint(e.eventComponent, e.position);
        return c.getLocalBounds().toFloat().contains(p);
    };
    // A press on the button itself is left alone: switching it off here would let the click that
    // follows switch it on and reopen the popup. The notification is needed because
    // buttonClicked() is what hides the popup.
    if (!inside(popup) && !inside(opacityButton))
        opacityButton.setToggleState(false, juce::sendNotificationSync);
}

void PannerView::resized()
{
    // The 55 pixels are the 15 pixel gap plus the 40 pixel toolbar. At width 655 the video is 600
    // x 300, the 2:1 shape of a full equirectangular picture, and the square maps start at y 315
    // and end at 915. The view's own height is not consulted.
    int const e = getWidth() - 55;
    pannerEquirect.setBounds(0, 0, e, (int)((float)e * 0.5f));
    upperToolbar.setBounds(pannerEquirect.getRight() + 15, 0, 40, pannerEquirect.getHeight());
    int const half = upperToolbar.getWidth() / 2;
    trackerFailButton->setBounds(upperToolbar.getX() + half, upperToolbar.getY() + 85, half, half);
    int const y2 = pannerEquirect.getBottom() + 15;
    panner3d.setBounds(0, y2, e, e);
    panner2d.setBounds(0, y2, e, e);
    lowerToolbar.setBounds(panner2d.getRight() + 15, y2, 40, panner2d.getHeight());
}

// A change message carries no value, so the error state is asked for here. The same path shows the
// button and hides it again.
void PannerView::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &pannerEquirect)
        trackerFailButton->setVisible(pannerEquirect.displayingTrackerError());
}

void PannerView::updateUiFromProcessor()
{
    if (auto* p = panner2d.getProcessor()) {
        float const mapSize = p->mapSize.load();
        // A smaller map size means closer in. At 10 zooming in is disabled, at 100 zooming out.
        zoomInButton.setEnabled(mapSize > 10.0f);
        zoomOutButton.setEnabled(mapSize < 100.0f);
        gridButton.setToggleState(p->equirectGridVisible.load(), juce::dontSendNotification);
        grid2dButton.setToggleState(p->panner2dGridVisible.load(), juce::dontSendNotification);
        bool const want3d = p->panner3dVisible.load();
        // Compared with what is on screen, not with the button. If the 3D view is still animating,
        // buttonClicked() puts the button back and leaves the stored wish alone, so the next
        // refresh tries again.
        if (want3d != panner3d.isVisible())
            switch3dButton.setToggleState(want3d, juce::sendNotificationSync);

        auto const type = static_cast<InputTypes>(p->getInputType());
        // Stays true for the Ambisonic inputs listed below, which are not compared with speaker
        // positions.
        bool arranged = true;
        if (type != BFormatFuMa1st && type != BFormatAmbiX1st && type != BFormatAmbiX2nd && type != BFormatAmbiX3rd) {
            auto const positions = p->getVirtualSpeakerPositions(type);
            // Runs through all positions even after a mismatch, because it also passes each
            // source's directional switch to the 2D map.
            for (size_t i = 0; i < positions.size(); ++i) {
                auto& source = p->getAudioSource((int)i);
                auto value = [&source](int index) { return source.getParameter(index)->getDenormalisedValue(); };
                panner2d.setDirectionalFiltersEnabled((int)i, value(Audio::Source::DirectionalToggle) != 0.0);
                // The tolerance absorbs rounding in the parameter conversion: an azimuth of
                // 30.00005 still matches 30, while 30.001 does not.
                if (std::abs(value(Audio::Source::Azimuth) - positions[i].azimuth) >= 1e-4
                    || std::abs(value(Audio::Source::Elevation) - positions[i].elevation) >= 1e-4
                    || std::abs(value(Audio::Source::Distance) - positions[i].distance) >= 1e-4)
                    arranged = false;
            }
        }
        arrangeButton.setToggleState(arranged, juce::dontSendNotification);
    }
    panner2d.updateUiFromProcessor();
    pannerEquirect.updateUiFromProcessor();
}

void PannerView::setListenerYaw(float radians) { panner2d.setListenerYaw(radians); }

void PannerView::buttonClicked(juce::Button* button)
{
    auto* p = panner2d.getProcessor();
    // For the toggle buttons this is the state after the click, so it can be stored as it is.
    bool const state = button->getToggleState();
    if (button == &gridButton) {
        if (p != nullptr)
            p->equirectGridVisible.exchange(state);
    } else if (button == &grid2dButton) {
        if (p != nullptr)
            p->panner2dGridVisible.exchange(state);
    } else if (button == &switch3dButton) {
        // A switch during the animation is refused: the button returns to what is visible, and
        // nothing is stored.
        if (panner3d.currentlyAnimating()) {
            switch3dButton.setToggleState(panner3d.isVisible(), juce::dontSendNotification);
            return;
        }
        if (p != nullptr)
            p->panner3dVisible.exchange(state);
        panner3d.setVisible(state);
        rotationButton.setVisible(state);
    } else if (button == &rotationButton) {
        if (!panner3d.isVisible())
            return;
        // With Alt held, the view returns to its starting angle and the stored one to 0. Otherwise
        // both advance a quarter turn, and 270 wraps to 0.
        if (juce::ModifierKeys::getCurrentModifiers().isAltDown()) {
            panner3d.recenter();
            if (p != nullptr)
                p->panner3dRotationDeg.exchange(0);
        } else {
            panner3d.rotateRight();
            if (p != nullptr)
                p->panner3dRotationDeg.exchange((p->panner3dRotationDeg.load() + 90) % 360);
        }
    } else if (button == &opacityButton) {
        pannerEquirect.showOpacitySliderPopup(state);
    } else if (button == &trackingButton) {
        pannerEquirect.enableTracking(state);
    } else if (button == &zoomInButton) {
        // With the 3D view showing, it decides first, and a refusal also holds back the map, so
        // the two do not drift apart. With it hidden, only the map is zoomed.
        if (panner3d.isVisible() && !panner3d.zoomIn())
            return;
        panner2d.zoomIn();
    } else if (button == &zoomOutButton) {
        if (panner3d.isVisible() && !panner3d.zoomOut())
            return;
        panner2d.zoomOut();
    } else if (button == &arrangeButton) {
        if (p != nullptr)
            p->arrangeSourcesAsVirtualSpeakers();
    } else if (button == trackerFailButton.get()) {
        pannerEquirect.showTrackerFailedDialog();
    }
}

} // namespace ZEV

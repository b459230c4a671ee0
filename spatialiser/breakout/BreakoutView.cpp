// The breakout view's construction, its header and toolbar, and what the
// combos, buttons and the opacity slider do.
#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/editor/ToolbarGlyphs.h"
#include "framework/widgets/LookAndFeel.h"

namespace ZEV {

namespace {
constexpr int kMouseId = 1;

juce::Path popoutWindowIcon()
{
    auto path = Glyphs::popoutWindow();
    path.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi));
    return path;
}

// A headset seen from the front: a visor with two eye holes.
juce::Path vrIcon()
{
    juce::Path path;
    path.addRoundedRectangle(-20.0f, -14.0f, 24.0f, 12.0f, 3.0f);
    path.addEllipse(-14.0f, -9.0f, 4.0f, 4.0f);
    path.addEllipse(-7.0f, -9.0f, 4.0f, 4.0f);
    // Even-odd filling turns the two ellipses, which lie inside the visor, into holes; a shape
    // inside another flips the fill.
    path.setUsingNonZeroWinding(false);
    return path;
}

// Eleven vertical level bars.
juce::Path loudnessIcon()
{
    static constexpr float heights[] = { 2, 4, 6, 5, 2, 5, 8, 7, 2, 4, 2 };
    juce::Path path;
    for (int bar = 0; bar < 11; ++bar) {
        // Bars stand 2 units apart and are stroked 1 unit wide, which leaves a gap of 1. Each
        // reaches h above and below the centre line, so a height of 8 spans 16 units.
        float const x = float(2 * bar), h = heights[bar];
        juce::Path line;
        line.startNewSubPath(x, h);
        line.lineTo(x, -h);
        // A bare line encloses no area, so it is replaced by the outline of its stroke; JUCE
        // allows the source and the result to be the same path.
        juce::PathStrokeType(1.0f).createStrokedPath(line, line);
        path.addPath(line);
    }
    return path;
}
} // namespace

BreakoutView::Header::Header()
{
    projectionCombo.removeLabel(true);
    // The order of these items matters as well as their ids: onComboBoxChange gets the projection
    // by adding one to the selected index.
    projectionCombo.addItem("360 View", BreakoutPlayer::Sphere);
    projectionCombo.addItem("Global Equirect", BreakoutPlayer::Flat);
    projectionCombo.setTextWhenNothingSelected("View");
    controlCombo.removeLabel(true);
    controlCombo.addItem("Mouse", kMouseId);
    controlCombo.setTextWhenNothingSelected("Head Tracking Source");
    addAndMakeVisible(logo);
    addAndMakeVisible(projectionCombo);
    addAndMakeVisible(controlCombo);
    statusLabel.setColour(juce::Label::textColourId, juce::Colours::orange);
    addAndMakeVisible(statusLabel);
}

void BreakoutView::Header::setStatus(juce::String const& text)
{
    statusLabel.setText(text, juce::dontSendNotification);
    statusLabel.setTooltip(text);
}

void BreakoutView::Header::resized()
{
    logo.setBounds(getWidth() - 285, 20, 285, 20);
    projectionCombo.setBounds(15, 20, 125, 25);
    controlCombo.setBounds(projectionCombo.getRight() + 15, 20, 125, 25);
    int const statusX = controlCombo.getRight() + 15;
    // Takes what is left between the combos and the logo. At a width of 900 the logo starts at 615
    // and the status at 295, which leaves 615 - 15 - 295 = 305; below a width of 595 it stays at
    // zero.
    statusLabel.setBounds(statusX, 20, juce::jmax(0, logo.getX() - 15 - statusX), 25);
}

BreakoutView::BreakoutView()
{
    addAndMakeVisible(header);
    addAndMakeVisible(player);
    addAndMakeVisible(toolbar);
    setUpButtons();
    header.getProjectionCombo().addListener(this);
    header.getControlCombo().addListener(this);
    player.getOpacitySliderPopup().getSlider().addListener(this);
    // Both choices arrive as combo changes shortly: projection 1, and
    // "Mouse" makes the player the orientation's source.
    header.getProjectionCombo().setSelectedId(BreakoutPlayer::Sphere, juce::sendNotificationAsync);
    // Handled by chooseControl once the message loop runs, after the constructor has finished.
    header.getControlCombo().setSelectedId(kMouseId, juce::sendNotificationAsync);
    setLookAndFeel(&LookAndFeel::installAsDefault());
    setWantsKeyboardFocus(true);

    browseThread = std::make_unique<OscBrowseThread>(this);
    // If browsing could not begin, no thread is started to report its end, so the view is told
    // directly.
    if (browseThread->isBrowsing())
        browseThread->startThread();
    else
        discoveryStopped();
    // Brings presses outside this view to mouseDown as well, so that they can close the opacity
    // popup.
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    // The combo change has not arrived yet, so this works from the projection member's initial
    // value, Sphere.
    updateSizeForProjection();
}

BreakoutView::~BreakoutView()
{
    // Before anything else goes: no browse reply may meet a half-destroyed
    // view. The weak reference is cleared after the thread that reads it has
    // stopped; posted calls run on this thread, later, and find it cleared.
    browseThread.reset();
    addressLookup.reset();
    masterReference.clear();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    player.getOpacitySliderPopup().getSlider().removeListener(this);
    header.getProjectionCombo().removeListener(this);
    header.getControlCombo().removeListener(this);
    for (auto* button : { &popoutButton, &vrButton, &loudnessButton, &gridButton, &opacityButton })
        button->removeListener(this);
    setLookAndFeel(nullptr);
}

void BreakoutView::setUpButtons()
{
    popoutButton.setPaths(popoutWindowIcon(), popoutWindowIcon());
    popoutButton.useAsToggle(true);
    // Kept on at all times: buttonClicked switches it back on after a click.
    popoutButton.setToggleState(true, juce::dontSendNotification);
    popoutButton.setTooltip(kPopoutTooltip);
    auto const clear = juce::Colours::transparentBlack;
    popoutButton.setButtonColours(clear, clear, clear, clear, clear, clear);
    addAndMakeVisible(popoutButton);

    vrButton.setPaths(vrIcon(), vrIcon());
    vrButton.useAsToggle(false);
    vrButton.setTooltip(kVRTooltip);

    loudnessButton.setPaths(loudnessIcon(), loudnessIcon());
    loudnessButton.useAsToggle(true);
    loudnessButton.setTooltip(kLoudnessVisTooltip);
    gridButton.setPaths(Glyphs::gridOff(), Glyphs::gridOn());
    gridButton.useAsToggle(true);
    gridButton.setTooltip(kGridTooltip);
    opacityButton.setPaths(Glyphs::opacity(), Glyphs::opacity());
    opacityButton.useAsToggle(true);
    opacityButton.setTooltip(kOpacityTooltip);
    toolbar.addAndMakeVisible({ &opacityButton, &gridButton, &loudnessButton });

    // The destructor removes the listener from the same five buttons, so a button added here must
    // be added there too.
    for (auto* button : { &popoutButton, &vrButton, &loudnessButton, &gridButton, &opacityButton })
        button->addListener(this);
}

void BreakoutView::onComboBoxChange(ComboBox& combo, int selectedItemIndex, juce::String)
{
    if (&combo == &header.getProjectionCombo()) {
        // A negative index means no item is selected, and the current projection stays.
        if (selectedItemIndex >= 0)
            setProjection(selectedItemIndex + 1);
    } else if (&combo == &header.getControlCombo()) {
        // Uses the item's id, not its index, because tracker hosts are looked up by item id.
        chooseControl(combo.getSelectedId());
    }
}

void BreakoutView::buttonClicked(juce::Button* button)
{
    // Read after the click has flipped the toggle, so it is the new state: true shows the popup,
    // grid or loudness display and false hides it.
    bool const on = button->getToggleState();
    if (button == &opacityButton) {
        player.showOpacitySliderPopup(on);
    } else if (button == &gridButton) {
        player.showGrid(on);
    } else if (button == &popoutButton) {
        popoutWindowButtonCallback_();
        // Undoes the flip made by the click, without a notification that would call this method
        // again.
        popoutButton.setToggleState(true, juce::dontSendNotification);
    } else if (button == &loudnessButton) {
        player.showLoudness(on);
    } else if (button == &vrButton) {
        player.launchVRMode();
    }
}

void BreakoutView::onSliderValueChanged(Slider& slider)
{
    if (&slider == &player.getOpacitySliderPopup().getSlider())
        player.setOpacity(float(slider.getValue()));
}

// Closes the opacity popup on a press elsewhere. As a global listener it also gets events that
// belong to other components, so positions are compared in screen coordinates.
void BreakoutView::mouseDown(juce::MouseEvent const& e)
{
    auto& popup = player.getOpacitySliderPopup();
    if (!popup.isVisible() || !opacityButton.isVisible())
        return;
    auto const screen = e.getScreenPosition();
    bool const inPopup = popup.getScreenBounds().contains(screen);
    // A press on the button itself is left alone: switching the toggle off here would let the
    // click that follows switch it on again, and the popup could not be closed with its own
    // button.
    bool const inButton = opacityButton.getScreenBounds().contains(screen);
    // The synchronous notification runs buttonClicked with the toggle off, and that hides the
    // popup, so button and popup stay in step.
    if (!inPopup && !inButton)
        opacityButton.setToggleState(false, juce::sendNotificationSync);
}

} // namespace ZEV

/*
 * Builds the plug-in window in three layers: an editor that fits a viewport to the monitor, a
 * fixed-size view holding the controls, and a small video card inside that view. A 50 ms timer
 * pulls processor and shell state in through updateUi(). Change messages from the shared renderer
 * reach both the view, which syncs its pop-out button, and the editor, which runs the view's
 * resized() again because the video state is read there. User edits travel the other way, through
 * listener callbacks to the processor or the renderer.
 */
#include "spatialiser/editor/PluginEditor.h"

#include "spatialiser/processor/PluginProcessor.h"
#include "spatialiser/editor/ToolbarGlyphs.h"
#include "framework/crash/CrashReportSettings.h"
#include "framework/base/HostDetection.h"

#include "shell/SuiteVersion.h"

namespace ZEV {
namespace UI {

using View = ZEVSpatialiserEditor::SpatialiserView;

// ---- the video card ----

View::VideoLoader::VideoLoader()
{
    clearButton.addListener(this);
    addAndMakeVisible(clearButton);
}

View::VideoLoader::~VideoLoader() { clearButton.removeListener(this); }

// A loaded video wins over an unplayable one. With neither, the name is empty and the result is
// false, which makes the view hide the card.
bool View::VideoLoader::update(SharedGlRenderer& renderer)
{
    auto const unplayable = renderer.getUnplayableVideoPath();
    bool const loaded = renderer.isMediaLoaded();
    auto const path = juce::String::fromUTF8(loaded ? renderer.getLoadedVideoPath().c_str() : unplayable.c_str());
    // A path that is not absolute (a saved project may hold one) is shown as it is.
    auto const shown = juce::File::isAbsolutePath(path) ? juce::File(path).getFileName() : path;
    // The view calls this on each layout, so the card repaints only when its text or state
    // differs.
    if (shown != name || loaded != playable) {
        name = shown;
        playable = loaded;
        repaint();
    }
    return loaded || !unplayable.empty();
}

void View::VideoLoader::paint(juce::Graphics& g)
{
    g.fillAll(Colours::CardBackground);
    g.setColour(playable ? Colours::MenuBarText : Colours::ErrorStateColor);
    g.setFont(juce::Font("Arial", 13.0f, juce::Font::plain));
    // The text runs from x = 4 to the button's left edge: on a card 165 wide the button starts at
    // 141, leaving 137 for the name.
    g.drawText(playable ? name : "Cannot play: " + name, 4, 0, clearButton.getX() - 4, getHeight(),
               juce::Justification::centredLeft, true);
}

void View::VideoLoader::resized()
{
    clearButton.setBounds((int)((float)getWidth() - 20.0f - 4.0f), 2, 20, (int)((float)getHeight() - 4.0f));
}

void View::VideoLoader::buttonClicked(juce::Button*) { SharedGlRenderer::get()->clear(); }

// ---- the content ----

View::SpatialiserView(Audio::ZEVSpatialiser& owner)
    : processor(owner),
      inputCombo(owner.getTotalNumInputChannels(), owner),
      sourceTab((size_t)juce::jmax(0, owner.getTotalNumInputChannels())),
      pannerView(owner),
      shellClient(PluginShell::get())
{
    addAndMakeVisible(logo);
    addAndMakeVisible(pannerView);
    addAndMakeVisible(inputCombo);

    inputCombo.setLabelText("Input");
    inputCombo.addListener(this);
    // updateUi() leaves the combo out, so its starting value is taken here.
    inputCombo.updateUiFromProcessor();
    inputCombo.setLabelWidthPixels(20.0f);

    addAndMakeVisible(sourceTab);
    sourceTab.bindToProcessor(processor);

    addAndMakeVisible(videoLoader);
    addAndMakeVisible(footer);
    addAndMakeVisible(nameLabel);
    nameLabel.setText("Name", juce::dontSendNotification);
    addAndMakeVisible(nameEditor);
    // Setting the text without a notification, and before the listener is added, keeps the
    // processor's own name from being written back to it.
    nameEditor.setText(processor.getUiName(), juce::dontSendNotification);

    nameEditor.setColour(juce::Label::backgroundColourId, Colours::CardBackground);
    // One click starts editing, and losing the focus keeps the typed text instead of discarding
    // it.
    nameEditor.setEditable(true, false, false);
    nameEditor.setBorderSize(juce::BorderSize<int>(0, 10, 0, 0));
    nameEditor.addListener(this);
    // The TextEditor colours apply to the inline editor that the label opens while the name is
    // being typed.
    nameEditor.setColour(juce::TextEditor::textColourId, Colours::CardBackground);
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour(juce::TextEditor::outlineColourId, findColour(juce::Slider::textBoxOutlineColourId));
    nameEditor.setColour(juce::TextEditor::highlightColourId, findColour(juce::Slider::textBoxHighlightColourId));
    nameEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
    nameEditor.setColour(juce::TextEditor::highlightedTextColourId, Colours::CardBackground);

    // The shared pointer keeps the renderer alive for as long as this view is registered with it.
    // It must be set before the first resized(), which dereferences it.
    renderer = SharedGlRenderer::get();
    renderer->addChangeListener(this);

    popoutButton.setButtonColours(juce::Colours::white, juce::Colours::white, juce::Colours::white, Colours::Disabled,
                                  Colours::PrimaryOne, juce::Colours::transparentBlack);
    popoutButton.setPaths(Glyphs::popoutWindow(), Glyphs::popoutWindow());
    popoutButton.useAsToggle(true);
    popoutButton.setToggleState(renderer->isWindowVisible(), juce::dontSendNotification);
    popoutButton.setTooltip(kPopoutTooltip);
    popoutButton.addListener(this);
    addAndMakeVisible(popoutButton);
}

View::~SpatialiserView()
{
    // The renderer can outlive this view through other owners, so it must not keep a pointer to
    // it.
    renderer->removeChangeListener(this);
    inputCombo.removeListener(this);
    nameEditor.removeListener(this);
    popoutButton.removeListener(this);
}

void View::updateUi()
{
    sourceTab.updateUiFromParamsAndProcessor();
    // The factor is pi / 180: a yaw of 90 degrees reaches the panner view as about 1.571 radians.
    pannerView.setListenerYaw(shellClient.getListenerYaw() * 0.017453292f);
    pannerView.updateUiFromProcessor();
}

void View::onComboMenuOpen(ComboBox& combo)
{
    if (&combo != &inputCombo)
        return;
    menuOpen = true;
    repaint();
}

void View::onComboMenuClose(ComboBox& combo)
{
    if (&combo != &inputCombo)
        return;
    menuOpen = false;
    repaint();
}

// Runs after the children are painted, so the dimming covers the controls too. An alpha of 153 out
// of 255 is 60 %.
void View::paintOverChildren(juce::Graphics& g)
{
    if (!menuOpen)
        return;
    g.setColour(Colours::Background.withAlpha((juce::uint8)153));
    g.fillRect(getLocalBounds());
}

void View::labelTextChanged(juce::Label* label)
{
    if (label == &nameEditor)
        processor.setUiName(nameEditor.getText());
}

void View::buttonClicked(juce::Button* button)
{
    // The button's state is not set here; changeListenerCallback() takes it from the window
    // itself, so it also follows a window shown or hidden elsewhere.
    if (button == &popoutButton && renderer->isMediaLoaded())
        renderer->showVideoWindow(!renderer->isWindowVisible());
}

void View::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == renderer.get())
        popoutButton.setToggleState(renderer->isWindowVisible(), juce::dontSendNotification);
}

void View::resized()
{
    int const W = getWidth(), H = getHeight();
    // The left column is 360 wide and the panner view gets the rest: 580 at the view's width of
    // 940.
    float const pw = (float)(W - 360);
    logo.setBounds((int)((float)W - pw), 20, (int)(pw - 60.0f), 20);
    inputCombo.setLabelWidthPixels(36.0f);
    inputCombo.setBounds(15, 20, 135, 20);

    bool const reaper = detectHostType() == juce::PluginHostType::Reaper;
    nameLabel.setVisible(reaper);
    nameEditor.setVisible(reaper);
    nameLabel.setBounds(180, inputCombo.getY(), 36, inputCombo.getHeight());
    nameEditor.setBounds(nameLabel.getRight(), inputCombo.getY(), 129, inputCombo.getHeight());

    bool const loaded = renderer->isMediaLoaded();
    // update() refreshes the card and also decides whether it shows. An unplayable video shows the
    // card but leaves the pop-out button disabled, since that depends on loaded alone.
    videoLoader.setVisible(videoLoader.update(*renderer));
    videoLoader.setBounds(360, inputCombo.getY(), 165, inputCombo.getHeight());
    popoutButton.setBounds(W - 40, 10, 40, 40);
    popoutButton.setEnabled(loaded);

    // Leaves 60 above for the header row and 40 below for the footer: 803 at a height of 903.
    int const h = (int)((float)H - 60.0f - 40.0f);
    sourceTab.setBounds(15, 60, 330, h);
    pannerView.setBounds((int)((float)W - pw), 60, (int)pw, h);
    footer.setBounds(15, H - 40, W - 15, 40);
}

// ---- the editor ----

namespace {
// The monitor holding the editor. Without any display (a tool that only
// asks the editor about itself) the view's own size is never limited.
juce::Rectangle<int> monitorAreaOf(juce::Component& editor)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return { 0, 0, 1 << 16, 1 << 16 };
    return editor.getParentMonitorArea();
}
} // namespace

ZEVSpatialiserEditor::ZEVSpatialiserEditor(Audio::ZEVSpatialiser& owner)
    : juce::AudioProcessorEditor(owner), startUp({ "Pannora", SpatialiserVersion }), spatialiser(owner), view(owner)
{
    // This first sizing triggers the view's resized(). The view keeps this size afterwards; only
    // the viewport around it shrinks.
    view.setBounds(0, 0, kViewWidth, kViewHeight);
    // False leaves ownership with the editor: the view is a member, so the viewport must not
    // delete it.
    viewport.setViewedComponent(&view, false);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, Colours::CardTitle);
    viewport.getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, Colours::CardTitle);
    viewport.setScrollBarsShown(true, true, false, false);
    viewport.setScrollBarThickness(kScrollBarThickness);
    addAndMakeVisible(viewport);

    view.updateUi();
    startTimer(50);
    renderer = SharedGlRenderer::get();
    renderer->addChangeListener(this);
    view.updateUi();
    // This only starts the sizing: resized() replaces the size with one that fits the monitor.
    setSize(kViewWidth, kViewHeight);
}

ZEVSpatialiserEditor::~ZEVSpatialiserEditor()
{
    renderer->removeChangeListener(this);
    stopTimer();
}

void ZEVSpatialiserEditor::paint(juce::Graphics& g) { g.fillAll(Colours::Background); }

// False leaves the key unconsumed, so it can travel on to other handlers.
bool ZEVSpatialiserEditor::keyPressed(const juce::KeyPress&) { return false; }

void ZEVSpatialiserEditor::resized()
{
    // An empty area means it has not been read yet; later changes come in through timerCallback().
    if (monitorArea.getWidth() == 0)
        monitorArea = monitorAreaOf(*this);
    viewport.setScrollBarsShown(true, true, false, false);
    // The extra 15 make room for the vertical bar, so a short monitor does not force horizontal
    // scrolling too. On 1366 x 768 the limits are 1092 and 691, which gives 955 x 691.
    int const width = juce::jmin(view.getWidth() + kScrollBarThickness, (int)((float)monitorArea.getWidth() * 0.8f));
    int const height = juce::jmin(view.getHeight(), (int)((float)monitorArea.getHeight() * 0.9f));
    viewport.setBounds(0, 0, width, height);
    // Calls resized() once more if the size differs. That pass computes the same values, so the
    // recursion ends there.
    setSize(width, height);
}

int ZEVSpatialiserEditor::getControlParameterIndex(juce::Component& component)
{
    return boundParameterIndexOf(component);
}

void ZEVSpatialiserEditor::timerCallback()
{
    auto const area = monitorAreaOf(*this);
    if (area != monitorArea) {
        monitorArea = area;
        // Called directly because the editor's own size may not have changed, in which case JUCE
        // would not call it.
        resized();
    }
    view.updateUi();
}

void ZEVSpatialiserEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // The view's size is fixed, so a video being loaded or cleared would not lead to a new layout
    // without this call.
    if (source == renderer.get())
        view.resized();
}

} // namespace UI
} // namespace ZEV

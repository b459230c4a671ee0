/*
 * Shows the processor's parameters in a scrolling editor and keeps the widgets in step with them
 * by polling. The content view binds its widgets to the parameters in its constructor and stacks
 * them in five cards. A 50 ms timer then calls updateUiFromParams(), which refreshes values,
 * enabled states and info texts. The ambisonic order and the frame offset take another path: they
 * go through the processor's bridge, first to the local handler and then out as a message. Host
 * facts arrive as callbacks, so the view can be built with other answers than the running host's.
 */
#include "control/ControlPluginEditor.h"

#include "control/ControlParameters.h"
#include "control/ListenerAngles.h"
#include "control/PluginProcessor.h"

#include "framework/companion/BinauralRateNotice.h"
#include "framework/base/Colours.h"

#include <cmath>

namespace ZEV {
namespace UI {
namespace {

using Plugin = Audio::ControlPlugin;

// The rate shown when no host check gives one.
constexpr float kInitialFrameRate = 25.0f;

// A write runs the bridge's own handler first, so the local side has dealt with the value before
// the message goes out. Both lambdas keep a reference, so the processor must outlive the input.
FrameOffsetInput::Binding frameOffsetOf(Plugin& processor)
{
    return { [&processor] { return processor.getFrameOffset(); },
             [&processor](double frames) {
                 auto& bridge = processor.getBridge();
                 bridge.handlers[Plugin::kKeyFrameOffset].callback(frames);
                 bridge.send(Plugin::kKeyFrameOffset, frames);
             } };
}

} // namespace

// Answers are fetched at call time, not stored: the view asks about Pro Tools once while it is
// built and for the frame rate on every refresh. The captured processor must outlive the Host.
ControlPluginEditor::Host ControlPluginEditor::Host::ofRunningHost(Plugin& processor)
{
    return { [] { return juce::PluginHostType().isProTools(); },
             [&processor] { return processor.getClock().getFrameRate(); } };
}

// ---- the monitoring order

ControlPluginEditor::ControlView::RenderingTypeComboBox::RenderingTypeComboBox(Plugin& owner)
    : ComboBox("ambisonicsOrder"), processor(owner)
{
    setComponentID("ambisonicsOrder");
    setLabelText("Ambisonic Order");
    // Item ids equal the renderer order, 1 for second and 2 for third, which lets
    // getRendererOrder() select an item directly.
    addItem("2nd Order", 1);
    addItem("3rd Order", 2);
    setNewComboBackgroundColour(Colours::DarkComponentBackground);
    addListener(this);
    setSelectedId(processor.getRendererOrder(), juce::sendNotificationAsync);
}

ControlPluginEditor::ControlView::RenderingTypeComboBox::~RenderingTypeComboBox() { removeListener(this); }

void ControlPluginEditor::ControlView::RenderingTypeComboBox::onComboBoxChange(ComboBox&, int selectedItemIndex,
                                                                               juce::String)
{
    // An index outside the two items, including a negative one, is dropped and not passed on as an
    // order.
    if (selectedItemIndex != 0 && selectedItemIndex != 1)
        return;
    // The bridge carries a zero-based choice: index 0 becomes 0.0 for order 1, index 1 becomes 1.0
    // for order 2.
    const double uiValue = selectedItemIndex == 0 ? 0.0 : 1.0;
    auto& bridge = processor.getBridge();
    bridge.handlers[Plugin::kKeyRendererOrder].callback(uiValue); // stores order 1 or 2
    bridge.send(Plugin::kKeyRendererOrder, uiValue); // skipped on the UI client thread
}

// ---- the focus info lines

ControlPluginEditor::ControlView::FocusInfoLabel::FocusInfoLabel()
{
    for (auto* line : { &first, &second }) {
        line->setJustificationType(juce::Justification::centredLeft);
        line->setBorderSize({});
        addAndMakeVisible(line);
    }
    first.setText(kMixFocusInfoLine1, juce::dontSendNotification);
    second.setText(kMixFocusInfoLine2, juce::dontSendNotification);
    setSize(350, 30);
}

void ControlPluginEditor::ControlView::FocusInfoLabel::resized()
{
    // The first line gets whatever the rounded half leaves, so the two fill the height exactly; 30
    // pixels split into 15 and 15.
    const int lower = juce::roundToInt(getHeight() / 2.0);
    first.setBounds(0, 0, getWidth(), getHeight() - lower);
    second.setBounds(0, getHeight() - lower, getWidth(), lower);
}

// ---- the content

ControlPluginEditor::ControlView::ControlView(Plugin& owner, const Host& hostFacts)
    : processor(owner), host(hostFacts), orderCombo(owner), frameOffsetInput(frameOffsetOf(owner))
{
    roomTitle.setText(kRoomTitle.name, juce::dontSendNotification);
    settingsTitle.setText(kSettingsTitle.name, juce::dontSendNotification);

    // This is the display order, which differs from the host order of the parameters. The array
    // must name one parameter for each room slider, since the loop runs over the sliders.
    const int roomParameters[] = { Plugin::RoomWidth, Plugin::RoomLength, Plugin::RoomHeight, Plugin::RoomHf,
                                   Plugin::RoomAmp };
    for (size_t i = 0; i < roomSliders.size(); ++i)
        roomSliders[i].bindAndApplySettings(processor.getAudioParameter(roomParameters[i]));
    // Slot 0 is roll, 1 pitch and 2 yaw; updateUiFromParams() writes the video angles by these
    // same positions.
    const int listenerParameters[] = { Plugin::ListenerRoll, Plugin::ListenerPitch, Plugin::ListenerYaw };
    for (size_t i = 0; i < listenerSliders.size(); ++i)
        listenerSliders[i].bindAndApplySettings(processor.getAudioParameter(listenerParameters[i]));
    // From here on the processor's own parameters are bound by address; only the focus level is a
    // host parameter fetched by index.
    focusEnabled.bindAndApplySettings(&processor.getFocusEnabled());
    focusSize.bindAndApplySettings(&processor.getFocusSize());
    focusLevel.bindAndApplySettings(processor.getAudioParameter(Plugin::FocusLevel));
    levelForSdk.setLabelText(kOffFocusLevelForSdk.name);
    levelForSdk.hideInputBox(true);
    focusFollowHead.bindAndApplySettings(&processor.getFocusFollowHead());
    focusAzimuth.bindAndApplySettings(&processor.getFocusAzimuth());
    focusElevation.bindAndApplySettings(&processor.getFocusElevation());
    getFromVideo.bindAndApplySettings(&processor.getGetFromVideo());
    sendTimecode.bindAndApplySettings(&processor.getSendTimecode());
    decodeBinaural.bindAndApplySettings(&processor.getDecodeBinaural());
    // Asked once, here. An empty isProTools callback counts as another host and leaves the toggle
    // enabled.
    decodeBinaural.setEnabled(!(host.isProTools && host.isProTools()));

    addAndMakeVisible(monitoringCard);
    binauralRateNotice.setJustificationType(juce::Justification::centredLeft);
    // Takes no room in its card until updateUiFromParams() finds that the notice is due and gives
    // it a height.
    binauralRateNotice.setSize(0, 0);
    monitoringCard.addAndMakeVisible(&monitoringTitle, { &orderCombo, &binauralRateNotice });
    addAndMakeVisible(roomCard);
    roomCard.addAndMakeVisible(&roomTitle, { &roomSliders[0], &roomSliders[1], &roomSliders[2], &roomSliders[3],
                                             &roomSliders[4] });
    addAndMakeVisible(focusCard);
    focusCard.addAndMakeVisible(&focusEnabled, { &focusInfo, &focusSize, &focusLevel, &levelForSdk,
                                                 &focusFollowHead, &focusAzimuth, &focusElevation });
    addAndMakeVisible(listenerCard);
    listenerCard.addAndMakeVisible(&getFromVideo, { &listenerSliders[0], &listenerSliders[1], &listenerSliders[2] });
    addAndMakeVisible(settingsCard);
    settingsCard.addAndMakeVisible(&settingsTitle, { &sendTimecode, &decodeBinaural, &frameOffsetInput });

    // These widgets are refreshed straight from their parameters on each pass. The listener
    // sliders are left out because the video may supply their values, and orderCombo and
    // levelForSdk because they are handled separately. The pointers refer to members and own
    // nothing.
    refreshed = { &roomSliders[0], &roomSliders[1], &roomSliders[2], &roomSliders[3], &roomSliders[4],
                  &focusEnabled, &focusFollowHead, &focusAzimuth, &focusElevation, &focusSize, &focusLevel,
                  &getFromVideo, &sendTimecode, &decodeBinaural, &frameOffsetInput };
}

void ControlPluginEditor::ControlView::resized()
{
    // Sized before the cards are fitted, since the focus card holds it. At a view height of 927 it
    // becomes 29 pixels high, as 29.664 is truncated.
    focusInfo.setSize(getWidth(), static_cast<int>(getHeight() * 0.032));
    int y = 0;
    for (auto* card : { &monitoringCard, &roomCard, &focusCard, &listenerCard, &settingsCard }) {
        // Cards sit 15 pixels in from both sides and 15 apart: in a view 360 wide each gets 330.
        card->adaptHeight(15, y, getWidth() - 30);
        y = card->getBottom() + 15;
    }
    // JUCE calls resized() again from setSize() when the size changes, so the layout repeats until
    // the cards end at the height the view already has.
    setSize(getWidth(), settingsCard.getBottom());
}

void ControlPluginEditor::ControlView::updateUiFromParams()
{
    for (auto* widget : refreshed)
        widget->updateUiFromParameter();

    // Second order opens once a format has been prepared; third order needs the 16-channel one.
    orderCombo.setItemEnabled(1, processor.getAudio().getNumAmbiChannels() > 0);
    orderCombo.setItemEnabled(2, processor.getAudio().canDecodeThirdOrder());
    // Acts only on a change: the notice alters the height of its card, so the cards below must
    // move. Other passes leave the layout alone.
    if (processor.showsBinauralRateNotice() != rateNoticeShown) {
        rateNoticeShown = !rateNoticeShown;
        binauralRateNotice.setText(rateNoticeShown ? kBinauralRateNotice : "", juce::dontSendNotification);
        binauralRateNotice.setSize(getWidth(), rateNoticeShown ? 36 : 0);
        resized();
    }

    const bool fromVideo = processor.getGetFromVideo().getToggleState();
    // The video orientation is only displayed: dontSendNotification keeps setValue() from
    // reporting it like a user's edit.
    if (fromVideo) {
        const auto angles = listenerAnglesOf(processor.getListenerQuat());
        listenerSliders[0].setValue(angles.roll, juce::dontSendNotification);
        listenerSliders[1].setValue(angles.pitch, juce::dontSendNotification);
        listenerSliders[2].setValue(angles.yaw, juce::dontSendNotification);
    } else {
        for (auto& slider : listenerSliders)
            slider.updateUiFromParameter();
    }
    for (auto& slider : listenerSliders)
        slider.setEnabled(!fromVideo);

    auto* level = processor.getAudioParameter(Plugin::FocusLevel);
    // JUCE's getValue() is normalised from 0 to 1, not in decibels, and is shown with three
    // decimals, as in [0.500].
    levelForSdk.setInfoText("[" + juce::String(level->getValue(), 3) + "]");
    updateFocusUiState();

    // Without a callback the rate is 25. The text is renewed on each pass, but the input's own
    // rate is set only when it differs.
    const float rate = host.frameRate ? host.frameRate() : kInitialFrameRate;
    frameOffsetInput.setInfoText(FrameOffsetInput::frameRateText(rate));
    if (rate != frameOffsetInput.getFrameRate())
        frameOffsetInput.setFrameRate(rate);
}

// Azimuth and elevation are open to editing only while the focus is on and not following the head;
// the other focus controls here depend on the enable toggle alone.
void ControlPluginEditor::ControlView::updateFocusUiState()
{
    const bool on = processor.getFocusEnabled().getToggleState();
    const bool followsHead = processor.getFocusFollowHead().getToggleState();
    focusFollowHead.setEnabled(on);
    focusSize.setEnabled(on);
    focusLevel.setEnabled(on);
    levelForSdk.setEnabled(on);
    focusAzimuth.setEnabled(on && !followsHead);
    focusElevation.setEnabled(on && !followsHead);
}

// Applies just the locking half of the listener step in updateUiFromParams() and leaves the shown
// values as they are.
void ControlPluginEditor::ControlView::updateRpyUiState()
{
    const bool fromVideo = processor.getGetFromVideo().getToggleState();
    for (auto& slider : listenerSliders)
        slider.setEnabled(!fromVideo);
}

// ---- the editor

ControlPluginEditor::ControlPluginEditor(Plugin& owner) : ControlPluginEditor(owner, Host::ofRunningHost(owner)) {}

ControlPluginEditor::ControlPluginEditor(Plugin& owner, const Host& host)
    : juce::AudioProcessorEditor(owner), startUp({ "Helmix", ControlVersion }), processor(owner), footer(ControlVersion), view(owner, host)
{
    // Done before the editor's own setSize(), because resized() reads the view's height.
    view.setSize(360, 927);
    // The false keeps ownership here: view is a member, and the viewport must not delete it.
    viewport.setViewedComponent(&view, false);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, Colours::CardTitle);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(logo);
    addAndMakeVisible(viewport);
    addAndMakeVisible(footer);
    startTimer(50);
    setSize(360, 550);
    resized();
    repaint();
}

// Stops the timer before the members are destroyed, since timerCallback() uses view.
ControlPluginEditor::~ControlPluginEditor() { stopTimer(); }

void ControlPluginEditor::paint(juce::Graphics& g) { g.fillAll(Colours::Background); }

// The height follows the content plus 100 pixels, capped at 80 percent of the display's usable
// height. With 1040 usable and a view of 927 the cap of 832 wins over 1027; with 600 usable the
// cap would be 480, so 550 is taken. Without a primary display the current height stays.
void ControlPluginEditor::resized()
{
    const int w = getWidth();
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
        const int limit = static_cast<int>(0.8 * display->userArea.getHeight());
        const int h = limit < 550 ? 550 : juce::jmin(limit, view.getHeight() + 100);
        // This comparison ends the recursion: the nested call from setSize() computes the same
        // height, skips the branch and places the children.
        if (h != getHeight()) {
            setSize(w, h); // lays out again
            return;
        }
    }
    const int h = getHeight();
    logo.setBounds(15, 20, w - 30, 20);
    // The 60 pixels above for the logo and 40 below for the footer make up the 100 that is added
    // to the view's height above.
    viewport.setBounds(0, 60, w, h - 100);
    footer.setBounds(15, viewport.getBottom(), w - 30, 40);
}

// JUCE asks this to find the host parameter behind a component, for example the one under the
// mouse.
int ControlPluginEditor::getControlParameterIndex(juce::Component& component)
{
    return boundParameterIndexOf(component);
}

void ControlPluginEditor::timerCallback() { view.updateUiFromParams(); }

} // namespace UI
} // namespace ZEV

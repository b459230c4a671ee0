/*
 * Declares a native editor as a frame (viewport, logo, footer) around one ControlView, which holds
 * the sliders, toggles, labels and number fields. Facts that depend on the running host come in
 * through the Host callbacks, so a caller can supply its own with the two-argument constructor.
 * The editor and its view keep references to the processor, which must therefore outlive both. The
 * private timer runs its callback on the message thread, where components may be touched without a
 * lock.
 */
#pragma once
#include "control/FrameOffsetInput.h"

#include "framework/widgets/Gui.h"
#include "framework/widgets/WrappingLabel.h"
#include "framework/widgets/PluginLogos.h"
#include "framework/crash/SharedInitialiser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

namespace ZEV {
namespace Audio {
// A forward declaration is enough here because the header only refers to the processor by
// reference.
class ControlPlugin;
}
namespace UI {

// Helmix's native editor: monitoring order, global room, mix focus,
// listener orientation and settings in five cards in a scrolling view.
// The plug-in shows its web page instead; this editor is kept for hosts
// without a web view.
class ControlPluginEditor : public juce::AudioProcessorEditor, private juce::Timer {
public:
    using FrameOffsetInput = UI::FrameOffsetInput;

    // What the editor asks of its host and of Helmix's clock.
    struct Host {
        // An empty std::function throws std::bad_function_call when called, so a hand-made Host
        // needs both callbacks filled before they are used.
        std::function<bool()> isProTools;
        std::function<float()> frameRate;
        // Whatever the returned callbacks keep of the processor has to be alive each time they are
        // called.
        static Host ofRunningHost(Audio::ControlPlugin& processor);
    };

    // A component apart from the editor, so that it can be taller than the window and scroll
    // inside the viewport.
    class ControlView : public juce::Component {
    public:
        // Private inheritance from Listener lets the box handle its own changes without offering
        // that interface to outside callers.
        class RenderingTypeComboBox : public ComboBox, private ComboBox::Listener {
        public:
            explicit RenderingTypeComboBox(Audio::ControlPlugin& processor);
            ~RenderingTypeComboBox() override;

        private:
            void onComboBoxChange(ComboBox&, int selectedItemIndex, juce::String) override;
            Audio::ControlPlugin& processor;
        };

        class FocusInfoLabel : public juce::Component {
        public:
            FocusInfoLabel();
            void resized() override;

        private:
            InfoLabel first;
            InfoLabel second;
        };

        ControlView(Audio::ControlPlugin& processor, const Host& host);

        void resized() override;
        void updateUiFromParams();
        void updateFocusUiState();
        void updateRpyUiState();

        RenderingTypeComboBox& getOrderCombo() { return orderCombo; }
        // Room Width, Length, Height, HF, Amp in card order.
        Slider& getRoomSlider(int index) { return roomSliders[static_cast<size_t>(index)]; }
        // Listener Roll, Pitch, Yaw.
        Slider& getListenerSlider(int index) { return listenerSliders[static_cast<size_t>(index)]; }
        ToggleButton& getDecodeBinauralToggle() { return decodeBinaural; }
        FrameOffsetInput& getFrameOffsetInput() { return frameOffsetInput; }
        NumberInput& getLevelForSdk() { return levelForSdk; }
        Slider& getFocusAzimuthSlider() { return focusAzimuth; }
        Slider& getFocusElevationSlider() { return focusElevation; }
        Slider& getFocusSizeSlider() { return focusSize; }
        Slider& getFocusLevelSlider() { return focusLevel; }
        ToggleButton& getFocusFollowHeadToggle() { return focusFollowHead; }
        // Empty and flat unless the rate has no binaural filters.
        juce::Label& getBinauralRateNotice() { return binauralRateNotice; }

    private:
        Audio::ControlPlugin& processor;
        // Held by value, so the caller's Host may be a temporary.
        Host host;
        HeightAdaptiveCard monitoringCard, roomCard, focusCard, listenerCard, settingsCard;
        Label monitoringTitle { {}, "MONITORING OPTIONS" };
        // Has no default constructor and is built from the processor reference, which is declared
        // earlier and so is bound by then.
        RenderingTypeComboBox orderCombo;
        WrappingLabel binauralRateNotice;
        bool rateNoticeShown = false;
        Label roomTitle;
        // The position in this array is the index that getRoomSlider takes; swapping two entries
        // would hand callers the wrong slider.
        std::array<Slider, 5> roomSliders { Slider("width"), Slider("length"), Slider("height"), Slider("hf"),
                                            Slider("amp") };
        ToggleButton focusEnabled { "focusEnabled" };
        FocusInfoLabel focusInfo;
        Slider focusSize { "focusSize" };
        Slider focusLevel { "focusLevel" };
        NumberInput levelForSdk { "levelForSdk" };
        ToggleButton focusFollowHead { "focusFollowHead" };
        Slider focusAzimuth { "focusAzimuth" };
        Slider focusElevation { "focusElevation" };
        ToggleButton getFromVideo { "getFromVideo" };
        std::array<Slider, 3> listenerSliders { Slider("roll"), Slider("pitch"), Slider("yaw") };
        Label settingsTitle;
        ToggleButton sendTimecode { "sendTimecode" };
        ToggleButton decodeBinaural { "decodeBinaural" };
        FrameOffsetInput frameOffsetInput;
        // Borrowed pointers that own nothing. Declared after the widgets, the list is destroyed
        // before them.
        std::vector<UiObject*> refreshed;
    };

    explicit ControlPluginEditor(Audio::ControlPlugin& processor);
    ControlPluginEditor(Audio::ControlPlugin& processor, const Host& host);
    ~ControlPluginEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // JUCE's hook for hosts that ask which parameter belongs to a component.
    int getControlParameterIndex(juce::Component& component) override;

    ControlView& getView() { return view; }
    juce::Viewport& getViewport() { return viewport; }

private:
    void timerCallback() override;

    // Declared first, so it is constructed before the widgets below and destroyed after them.
    EditorStartUp startUp;
    Audio::ControlPlugin& processor;
    juce::Viewport viewport { {} };
    ControlLogo logo;
    ZEVFooter footer;
    // A plain member, so the viewport must not take ownership of it, or it would be deleted twice.
    ControlView view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlPluginEditor)
};

} // namespace UI
} // namespace ZEV

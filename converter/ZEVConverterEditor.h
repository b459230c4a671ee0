#pragma once
#include "framework/widgets/Gui.h"
#include "framework/widgets/WrappingLabel.h"
#include "framework/widgets/PluginLogos.h"
#include "framework/crash/SharedInitialiser.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {
namespace Audio {
class ZEVConverter;
}
namespace UI {

// Formshift's native editor: input and output formats, rotation and the
// cross-order gain in four cards. The plug-in shows its web page instead;
// this editor is kept for hosts without a web view.
class ZEVConverterEditor : public juce::AudioProcessorEditor, public ComboBox::Listener, private juce::Timer {
public:
    explicit ZEVConverterEditor(Audio::ZEVConverter& processor);
    ~ZEVConverterEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;
    void onComboBoxChange(ComboBox& combo, int selectedItemIndex, juce::String itemText) override;

    // For tests: the 50 ms refresh, at once.
    void refresh() { timerCallback(); }
    ComboBox& getInputCombo() { return inputCombo; }
    ComboBox& getOutputCombo() { return outputCombo; }
    Slider& getRotationSlider(int index) { return rotation[static_cast<size_t>(index)]; }
    Slider& getGainSlider() { return gainSlider; }
    // Empty and flat unless the rate has no binaural filters.
    juce::Label& getBinauralRateNotice() { return binauralRateNotice; }

private:
    void timerCallback() override;

    EditorStartUp startUp;
    Audio::ZEVConverter& processor;
    ConverterLogo logo;
    HeightAdaptiveCard inputCard, rotateCard, gainCard, outputCard;
    Label inputTitle { {}, "INPUT" };
    Label rotateTitle;
    Label gainTitle;
    Label outputTitle { {}, "OUTPUT" };
    ComboBox inputCombo { "inputType" };
    ComboBox outputCombo { "outputType" };
    WrappingLabel binauralRateNotice;
    bool rateNoticeShown = false;
    std::array<Slider, 3> rotation { Slider("yaw"), Slider("pitch"), Slider("roll") };
    Slider gainSlider { "gain" };
    ZEVFooter footer;
    int lastInputs = -1;
    int lastOutputs = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEVConverterEditor)
};

} // namespace UI
} // namespace ZEV

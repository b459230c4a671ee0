#pragma once
#include "framework/widgets/GuiCards.h"
#include "framework/widgets/GuiFooter.h"
#include "framework/widgets/GuiLabel.h"
#include "framework/widgets/LookAndFeel.h"
#include "framework/widgets/PluginLogos.h"
#include "framework/crash/SharedInitialiser.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {
namespace Audio {
class StereoLoudness;
}
namespace UI {

// Duolume's window, 410 x 200: the logo, a card telling where the plug-in
// belongs, the footer. Nothing in it is bound to a parameter.
class StereoLoudnessEditor : public juce::AudioProcessorEditor {
public:
    explicit StereoLoudnessEditor(Audio::StereoLoudness& processor);
    ~StereoLoudnessEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;

    const juce::Label& getTextLabel() const { return textLabel; }
    const HeightAdaptiveCard& getCard() const { return card; }
    const StereoLoudnessLogo& getLogo() const { return logo; }

private:
    EditorStartUp startUp;
    ZEV::LookAndFeel lookAndFeel;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    StereoLoudnessLogo logo;
    HeightAdaptiveCard card;
    Label textLabel;
    ZEVFooter footer;
    Label cardTitle; // empty: the card shows no title

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StereoLoudnessEditor)
};

} // namespace UI
} // namespace ZEV

/*
 * Declares the editor window, which owns its widgets and the look-and-feel they draw with but only
 * refers to the processor, which must outlive it.
 */
#pragma once
#include "mix-loudness/MeteringBarSection.h"

#include "framework/widgets/GuiFooter.h"
#include "framework/widgets/LookAndFeel.h"
#include "framework/widgets/PluginLogos.h"
#include "framework/crash/SharedInitialiser.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {
namespace Audio {
class MixLoudness;
}
namespace UI {

// Mixlume's window: the logo, the metering card and the footer, 360 x 480.
class MixLoudnessEditor : public juce::AudioProcessorEditor {
public:
    explicit MixLoudnessEditor(Audio::MixLoudness& processor);
    ~MixLoudnessEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;

    MeteringBarSection& getSection() { return section; }

private:
    // As the first member it is constructed before the widgets and destroyed after them.
    EditorStartUp startUp;
    Audio::MixLoudness& processor;
    MixLoudnessLogo logo;
    MeteringBarSection section;
    ZEVFooter footer;
    // Members are destroyed in reverse order, so this goes before the widgets above; the
    // destructor must detach it first.
    ZEV::LookAndFeel lookAndFeel;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixLoudnessEditor)
};

} // namespace UI
} // namespace ZEV

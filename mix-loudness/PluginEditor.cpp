/*
 * Builds the plugin window, connects its metering section to the processor and stacks the parts
 * from top to bottom.
 */
#include "mix-loudness/PluginEditor.h"

#include "mix-loudness/PluginProcessor.h"

#include "framework/base/Colours.h"
#include "framework/widgets/UiObject.h"

#include "shell/SuiteVersion.h"

namespace ZEV {
namespace UI {

MixLoudnessEditor::MixLoudnessEditor(Audio::MixLoudness& p)
    : juce::AudioProcessorEditor(p), startUp({ "Mixlume", MixLoudnessVersion }), processor(p), footer(MixLoudnessVersion)
{
    tooltipWindow->setLookAndFeel(&lookAndFeel);
    setLookAndFeel(&lookAndFeel);
    setSize(360, 480);

    addAndMakeVisible(logo);
    addAndMakeVisible(section);
    section.bindToProcessor(processor);
    addAndMakeVisible(footer);
    // The section's height depends on where the footer already is. The pass run by setSize() put
    // it at y 440; this second pass reads that and gets 440 - 20 - 20 = 400.
    resized();
}

MixLoudnessEditor::~MixLoudnessEditor()
{
    // The shared tooltip window outlives this editor's look-and-feel.
    tooltipWindow->setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void MixLoudnessEditor::paint(juce::Graphics& g) { g.fillAll(Colours::Background); }

void MixLoudnessEditor::resized()
{
    logo.setBounds(15, 20, getWidth() - 30, 20);
    section.setBounds(0, 60, getWidth(), footer.getY() - logo.getY() - logo.getHeight());
    footer.setBounds(15, getHeight() - 40, getWidth() - 30, 40);
    // The footer ends at the window's own height, so this leaves the height alone and holds the
    // width at 360.
    setSize(360, footer.getBottom());
}

int MixLoudnessEditor::getControlParameterIndex(juce::Component& component)
{
    return boundParameterIndexOf(component);
}

} // namespace UI
} // namespace ZEV

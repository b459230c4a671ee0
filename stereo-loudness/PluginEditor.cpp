#include "stereo-loudness/PluginEditor.h"

#include "stereo-loudness/PluginProcessor.h"
#include "stereo-loudness/StereoLoudnessText.h"

#include "framework/base/Colours.h"
#include "framework/widgets/UiObject.h"

#include "shell/SuiteVersion.h"

namespace ZEV {
namespace UI {

StereoLoudnessEditor::StereoLoudnessEditor(Audio::StereoLoudness& processor)
    : juce::AudioProcessorEditor(processor), startUp({ "Duolume", StereoLoudnessVersion }), footer(StereoLoudnessVersion)
{
    tooltipWindow->setLookAndFeel(&lookAndFeel);
    setLookAndFeel(&lookAndFeel);

    textLabel.setText(kStereoLoudnessText, juce::dontSendNotification);
    textLabel.setJustificationType(juce::Justification::left);
    textLabel.setColour(juce::Label::textColourId, Colours::SonaviColour);
    textLabel.setBounds(0, 75, 200, 80);

    addAndMakeVisible(logo);
    addAndMakeVisible(card);
    card.addAndMakeVisible(&cardTitle, { &textLabel });
    card.disableTitleSection(true);
    addAndMakeVisible(footer);
    setSize(410, 200);
}

StereoLoudnessEditor::~StereoLoudnessEditor()
{
    // The shared tooltip window outlives this editor's look-and-feel.
    tooltipWindow->setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void StereoLoudnessEditor::paint(juce::Graphics& g) { g.fillAll(Colours::Background); }

void StereoLoudnessEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    logo.setBounds(15, 20, w - 30, 20);
    card.adaptHeight(15, logo.getBottom() + 10, w - 30);
    // Reaches past the card's right edge, where the card cuts it off. The
    // editor's own width: asking for a parent's width without a parent
    // asks the displays, and there are none when the LV2 files are made.
    textLabel.setBounds(20, 30, w, 80);
    footer.setBounds(15, h - 40, w - 30, 40);
}

int StereoLoudnessEditor::getControlParameterIndex(juce::Component& component)
{
    return boundParameterIndexOf(component);
}

} // namespace UI
} // namespace ZEV

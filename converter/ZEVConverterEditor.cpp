/*
 * Builds the native editor and keeps it in step with the processor by polling. The sliders are
 * bound to the host parameters, while the two combo boxes write their choice straight to the
 * processor. A 50 ms timer then refreshes the sliders and adapts what is enabled to the input
 * format, the channel counts and the binaural rate notice. The layout runs top down and sets the
 * editor's own height at the end.
 */
#include "converter/ZEVConverterEditor.h"

#include "converter/ConverterParameters.h"
#include "converter/PluginProcessor.h"

#include "framework/companion/BinauralRateNotice.h"
#include "framework/base/Colours.h"

#include "shell/SuiteVersion.h"

namespace ZEV {
namespace UI {

ZEVConverterEditor::ZEVConverterEditor(Audio::ZEVConverter& owner)
    : juce::AudioProcessorEditor(owner), startUp({ "Formshift", ConverterVersion }), processor(owner)
{
    rotateTitle.setText(kRotatorTitle, juce::dontSendNotification);
    gainTitle.setText(kCrossOrderGainsTitle, juce::dontSendNotification);

    inputCombo.setComponentID("inputType");
    inputCombo.setLabelText("Select Format");
    // The item ids are the InputFormat and OutputType values themselves, which lets
    // onComboBoxChange cast the selected id directly. The list order is free, the ids are not.
    inputCombo.addItem("B-Format ambiX 2nd order", 2);
    inputCombo.addItem("B-Format ambiX 3rd order", 3);
    inputCombo.addItem("Ambiora 8 channel", 1);
    inputCombo.setNewComboBackgroundColour(Colours::DarkComponentBackground);
    // Selected without notification and before the listener is added, so opening the editor does
    // not write a format back to the processor.
    inputCombo.setSelectedId(processor.getInputFormat(), juce::dontSendNotification);
    inputCombo.addListener(this);

    outputCombo.setComponentID("outputType");
    outputCombo.setLabelText("Select Format");
    outputCombo.addItem("Binaural", 1);
    outputCombo.addItem("B-Format ambiX 1st order", 2);
    outputCombo.addItem("B-Format ambiX 2nd order", 6);
    outputCombo.addItem("B-Format ambiX 3rd order", 7);
    outputCombo.addItem("Ambiora 8 channel (deprecated)", 5);
    outputCombo.setNewComboBackgroundColour(Colours::DarkComponentBackground);
    outputCombo.setSelectedId(processor.getOutputType(), juce::dontSendNotification);
    outputCombo.addListener(this);

    using P = Audio::ZEVConverter::Parameter;
    const P bound[] = { P::Yaw, P::Pitch, P::Roll };
    for (size_t i = 0; i < rotation.size(); ++i)
        rotation[i].bindAndApplySettings(processor.getAudioParameter(bound[i]));
    gainSlider.bindAndApplySettings(processor.getAudioParameter(P::Gain));

    addAndMakeVisible(logo);
    addAndMakeVisible(inputCard);
    inputCard.addAndMakeVisible(&inputTitle, { &inputCombo });
    addAndMakeVisible(rotateCard);
    rotateCard.addAndMakeVisible(&rotateTitle, { &rotation[0], &rotation[1], &rotation[2] });
    addAndMakeVisible(gainCard);
    gainCard.addAndMakeVisible(&gainTitle, { &gainSlider });
    addAndMakeVisible(outputCard);
    binauralRateNotice.setJustificationType(juce::Justification::centredLeft);
    // Starts flat, so the notice takes no height in the output card until timerCallback gives it
    // 36 pixels.
    binauralRateNotice.setSize(0, 0);
    outputCard.addAndMakeVisible(&outputTitle, { &outputCombo, &binauralRateNotice });
    addAndMakeVisible(footer);

    // Comes after the cards are filled, because it triggers resized, which measures them and
    // replaces the provisional height of 135.
    setSize(360, 135);
    startTimer(50);
}

ZEVConverterEditor::~ZEVConverterEditor()
{
    stopTimer();
    inputCombo.removeListener(this);
    outputCombo.removeListener(this);
}

void ZEVConverterEditor::paint(juce::Graphics& g) { g.fillAll(Colours::Background); }

void ZEVConverterEditor::resized()
{
    const int w = getWidth();
    logo.setBounds(15, 20, w - 30, 20);
    int y = 60;
    // Each card starts 15 pixels below the bottom of the one before, so a card that grows pushes
    // down all that follow. At a width of 360 the cards are 330 wide.
    for (auto* card : { &inputCard, &rotateCard, &gainCard, &outputCard }) {
        card->adaptHeight(15, y, w - 30);
        y = card->getBottom() + 15;
    }
    footer.setBounds(15, outputCard.getBottom(), w - 30, 40);
    setSize(w, footer.getBottom()); // lays out again only when the height changes
}

int ZEVConverterEditor::getControlParameterIndex(juce::Component& component)
{
    return boundParameterIndexOf(component);
}

void ZEVConverterEditor::onComboBoxChange(ComboBox& combo, int, juce::String)
{
    if (&combo == &inputCombo)
        processor.setInputFormat(static_cast<InputFormat>(inputCombo.getSelectedId()));
    else if (&combo == &outputCombo)
        processor.setSpeakerOutput(static_cast<OutputType>(outputCombo.getSelectedId()));
}

void ZEVConverterEditor::timerCallback()
{
    for (auto& slider : rotation)
        slider.updateUiFromParameter();
    gainSlider.updateUiFromParameter();

    const int input = processor.getInputFormat();
    // The eight-channel input allows yaw alone, so pitch and roll are set to 0 and locked on each
    // tick, after the refresh above has fetched their parameter values. Going back to input 2 or 3
    // unlocks them but does not bring back the former angles. Another value, such as 4, leaves the
    // sliders and the yaw-only flag as they were.
    if (input == 1) {
        for (auto* slider : { &rotation[1], &rotation[2] }) {
            slider->setValue(0.0, juce::sendNotificationSync);
            slider->setEnabled(false);
        }
        processor.setYawOnly(true);
    } else if (input == 2 || input == 3) {
        processor.setYawOnly(false);
        rotation[1].setEnabled(true);
        rotation[2].setEnabled(true);
    }

    const int inputs = processor.getTotalNumInputChannels();
    // The remembered counts start at -1, so the first tick sets the items. With 9 inputs, ids 1
    // and 2 are enabled and 3 is not.
    if (inputs != lastInputs) {
        lastInputs = inputs;
        inputCombo.setItemEnabled(1, inputs >= 8);
        inputCombo.setItemEnabled(2, inputs >= 9);
        inputCombo.setItemEnabled(3, inputs >= 16);
    }
    const int outputs = processor.getTotalNumOutputChannels();
    if (outputs != lastOutputs) {
        lastOutputs = outputs;
        for (int id : { 1, 2, 5 })
            outputCombo.setItemEnabled(id, outputs >= 8);
        outputCombo.setItemEnabled(6, outputs >= 9);
        outputCombo.setItemEnabled(7, outputs >= 16);
    }
    gainSlider.setEnabled(processor.getConversion().isCrossOrderGainApplied());
    if (processor.showsBinauralRateNotice() != rateNoticeShown) {
        rateNoticeShown = !rateNoticeShown;
        binauralRateNotice.setText(rateNoticeShown ? kBinauralRateNotice : "", juce::dontSendNotification);
        binauralRateNotice.setSize(getWidth(), rateNoticeShown ? 36 : 0);
        // Called directly because the editor's own size has not changed yet; the new notice height
        // has to pass through the output card to the footer and the window height.
        resized();
    }
}

} // namespace UI
} // namespace ZEV

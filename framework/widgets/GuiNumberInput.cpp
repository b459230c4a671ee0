/*
 * Shows a number as editable text and keeps it in step with a juce::Value. Typed text goes through
 * labelTextChanged, which clamps it, rewrites the box and stores the result; updateUiFromParameter
 * carries the value the other way. Writes from code use dontSendNotification so that they don't
 * come back as user input.
 */
#include "framework/widgets/GuiNumberInput.h"

#include "framework/widgets/LookAndFeel.h"

#include <cmath>

namespace ZEV {

// Runs each time editing starts, so new restrictions take effect with the next edit.
juce::TextEditor* NumberInput::NumberBox::createEditorComponent()
{
    auto* editor = Label::createEditorComponent();
    editor->setInputRestrictions(maximumTextLength, allowedCharacters);
    return editor;
}

NumberInput::NumberInput(const juce::String&)
{
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(box);
    addAndMakeVisible(infoLabel);
    // One click starts editing, and losing focus keeps the typed text.
    box.setEditable(true, false, false);
    box.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour(juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
    box.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    box.setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    box.setColour(juce::Label::textWhenEditingColourId, juce::Colours::black);
    box.setJustificationType(juce::Justification::centredRight);
    // Digits and a minus sign, at most four characters; a decimal point can be typed only after a
    // call that allows it.
    setInputRestrictions(4, "01234567890-");
    box.addListener(this);
    setSize(350, 15);
}

NumberInput::~NumberInput() { box.removeListener(this); }

// At a width of 350 the name covers 0 to 110, the info text 110 to 220 and the box 230 to 340.
// Below 340 the box overlaps the info text.
void NumberInput::resized()
{
    int const h = getHeight();
    nameLabel.setBounds(0, 0, 110, h);
    infoLabel.setBounds(nameLabel.getRight(), 0, 110, h);
    box.setBounds(getWidth() - 120, 0, 110, h);
}

void NumberInput::lookAndFeelChanged()
{
    box.setColour(juce::Label::textColourId, findColour(LookAndFeel::accentColourId));
}

void NumberInput::applySettings(const ParamSettings& s)
{
    nameLabel.setText(s.name, juce::dontSendNotification);
    minimum = s.minValue;
    maximum = s.maxValue;
    decimals = s.numDecimalPlaces;
    setTextInput(juce::String(s.defaultValue, decimals), juce::dontSendNotification);
}

// Maps the text to 0..1 within the range: "25" in 0 to 100 gives 0.25. The maximum must be above
// the minimum, or this divides by zero.
double NumberInput::getNormalisedValue()
{
    return (juce::jlimit(minimum, maximum, getInputTextValueAsDouble()) - minimum) / (maximum - minimum);
}

void NumberInput::updateUiFromParameter()
{
    // Setting a label's text closes its editor, so an update during typing would throw away the
    // user's input.
    if (boundValue == nullptr || box.isBeingEdited())
        return;
    double x = boundValue->getValue();
    if (roundToInteger)
        x = std::round(x);
    setTextInput(juce::String(x, decimals), juce::dontSendNotification);
}

// Keeps only the address, so the Value must outlive this widget or its last use of it.
void NumberInput::bindToValue(juce::Value& value) { boundValue = &value; }

double NumberInput::getInputTextValueAsDouble() const { return box.getText().getDoubleValue(); }

juce::String NumberInput::getInputText() const { return box.getText(); }

bool NumberInput::isBeingEdited() const { return box.isBeingEdited(); }

void NumberInput::setLabelText(const juce::String& text) { nameLabel.setText(text, juce::dontSendNotification); }

void NumberInput::setInfoText(const juce::String& text) { infoLabel.setText(text, juce::dontSendNotification); }

void NumberInput::setTextInput(const juce::String& text, juce::NotificationType notification)
{
    box.setText(text, notification);
}

void NumberInput::setInputRestrictions(int maximumLength, const juce::String& allowedCharacters)
{
    box.maximumTextLength = maximumLength;
    box.allowedCharacters = allowedCharacters;
}

void NumberInput::roundToInt(bool shouldRound) { roundToInteger = shouldRound; }

void NumberInput::hideInputBox(bool hide) { box.setVisible(!hide); }

void NumberInput::labelTextChanged(juce::Label* changed)
{
    if (changed != &box)
        return;
    auto const text = box.getText();
    double v = roundToInteger ? (double)text.getIntValue() : text.getDoubleValue();
    // With a range of 0 to 100 and one decimal, typing 250 shows "100.0" and stores 100.
    v = juce::jlimit(minimum, maximum, v);
    setTextInput(juce::String(v, decimals), juce::dontSendNotification);
    if (boundValue != nullptr)
        boundValue->setValue(v);
}

} // namespace ZEV

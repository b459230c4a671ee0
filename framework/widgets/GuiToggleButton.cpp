/*
 * Shows a toggle beside a name label and keeps it in step with one bound parameter. A click goes
 * through buttonClicked to the parameter, and updateUiFromParameter brings the parameter's state
 * back without a notification, so it isn't written again. Until a binding succeeds, the switch
 * still works but drives nothing and the bound index is -1.
 */
#include "framework/widgets/GuiToggleButton.h"

namespace ZEV {

ToggleButton::ToggleButton(const juce::String& name) : button(name), label(name, {})
{
    button.addListener(this);
    addAndMakeVisible(button);
    addAndMakeVisible(label);
    // At this size resized gives a 110-pixel label and a switch 22 wide and 11 high.
    setSize(360, 15);
}

ToggleButton::~ToggleButton() { button.removeListener(this); }

void ToggleButton::resized()
{
    int const h = getHeight();
    int const labelWidth = labelWidthFraction == -1.0f ? 110 : (int)(labelWidthFraction * (float)getWidth());
    label.setBounds(0, 0, labelWidth, h);
    // The switch: twice as wide as high, so its square knob fills one half.
    button.setBounds(label.getRight(), 2, 2 * h - 8, h - 4);
}

void ToggleButton::applySettings(const ParamSettings& s)
{
    label.setText(s.name, juce::dontSendNotification);
    // Exactly 1.0 means on; 0.5 would show as off.
    button.setToggleState(s.defaultValue == 1.0, juce::dontSendNotification);
}

double ToggleButton::getNormalisedValue() { return button.getToggleState() ? 1.0 : 0.0; }

void ToggleButton::bindAndApplySettings(AudioParameter* p)
{
    // A failed cast also drops an earlier binding. On success the default is shown;
    // updateUiFromParameter fetches the present state.
    parameter = dynamic_cast<ToggleAudioParameter*>(p);
    if (parameter != nullptr)
        applySettings(parameter->getSettings());
}

void ToggleButton::updateUiFromParameter()
{
    if (parameter != nullptr)
        button.setToggleState(parameter->getToggleState(), juce::dontSendNotification);
}

int ToggleButton::getBoundParameterIndex() const
{
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}

void ToggleButton::buttonClicked(juce::Button*)
{
    if (parameter != nullptr)
        parameter->setToggleState(button.getToggleState());
}

void ToggleButton::setLabelText(const juce::String& text) { label.setText(text, juce::dontSendNotification); }

void ToggleButton::setLabelFont(const juce::Font& font) { label.setFont(font); }

void ToggleButton::setToggleState(bool on, juce::NotificationType notification)
{
    button.setToggleState(on, notification);
}

bool ToggleButton::getToggleState() const { return button.getToggleState(); }

void ToggleButton::setLabelWidthPercentage(float fraction)
{
    labelWidthFraction = fraction;
    resized();
}

} // namespace ZEV

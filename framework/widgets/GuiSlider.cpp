/*
 * Joins a label and a juce::Slider, and links them to an optional AudioParameter. User movement
 * reaches sliderValueChanged, which writes the parameter and then tells the listeners;
 * updateUiFromParameter copies the parameter back without notifying, so the two directions don't
 * loop. The inner slider's double-click value is the one place where the default is kept.
 */
#include "framework/widgets/GuiSlider.h"

#include "framework/base/Colours.h"
#include "framework/widgets/LookAndFeel.h"

#include <cmath>

namespace ZEV {

// JUCE passes user input through this, but not setValue calls from code. With snap on, 2.6 becomes
// 3.
double Slider::SliderInternal::snapValue(double value, DragMode)
{
    return snap ? std::round(value) : value;
}

// With no decimals 2.6 reads "3", with one decimal 2.64 reads "2.6"; the unit follows directly.
juce::String Slider::SliderInternal::getTextFromValue(double value)
{
    auto const number = decimals <= 0 ? juce::String(juce::roundToInt(value)) : juce::String(value, decimals);
    return number + getTextValueSuffix();
}

Slider::Slider(const juce::String& name) : label(name, name)
{
    slider.setColour(juce::Slider::thumbColourId, juce::Colours::white);
    slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour(juce::Slider::textBoxHighlightColourId, juce::Colours::lightgrey);
    slider.setColour(juce::Slider::textBoxTextColourId, Colours::PrimaryOne);
    slider.setColour(juce::Slider::trackColourId, Colours::PrimaryOne);
    slider.setDoubleClickReturnValue(true, 0.0);
    slider.addListener(this);
    addAndMakeVisible(slider);
    addAndMakeVisible(label);
    setSize(380, 12);
}

Slider::~Slider() { slider.removeListener(this); }

// With the label shown, the widths are fixed: 110 for the label and 200 for the slider, 50 of
// which are its text box. Otherwise the slider fills the component.
void Slider::resized()
{
    if (labelShown) {
        label.setBounds(0, 0, 110, getHeight());
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 50, getHeight());
        slider.setBounds(110, 0, 200, getHeight());
    } else {
        label.setBounds(0, 0, 0, 0);
        slider.setBounds(0, 0, getWidth(), getHeight());
    }
    // setBounds calls resized() only when the size changes; this lays the slider out again in the
    // other case too.
    slider.resized();
}

void Slider::lookAndFeelChanged()
{
    auto const accent = findColour(LookAndFeel::accentColourId);
    slider.setColour(juce::Slider::textBoxTextColourId, accent);
    slider.setColour(juce::Slider::trackColourId, accent);
}

void Slider::applySettings(const ParamSettings& s)
{
    setName(s.name);
    setComponentID(s.name);
    label.setText(s.name, juce::dontSendNotification);
    slider.setTextValueSuffix(s.unit);
    // The range comes before the values, which JUCE limits to the range in force.
    slider.setRange(s.minValue, s.maxValue);
    slider.setDoubleClickReturnValue(true, s.defaultValue);
    slider.decimals = s.numDecimalPlaces;
    slider.snap = s.discrete;
    // JUCE ignores a setValue that changes nothing. Going to the maximum first makes the second
    // call a real change when the two differ, so the text is rebuilt with the new decimals even if
    // the slider already stood at its default.
    slider.setValue(s.maxValue, juce::dontSendNotification);
    slider.setValue(s.defaultValue, juce::dontSendNotification);
    centred = s.centred;
}

// A value of 5 in -10 to 10 gives 0.75. The range must not be empty, or this divides by zero.
double Slider::getNormalisedValue()
{
    double const min = slider.getMinimum(), max = slider.getMaximum();
    return (juce::jlimit(min, max, slider.getValue()) - min) / (max - min);
}

// Null unbinds and keeps the current settings. Binding shows the default, not the parameter's
// current value, until updateUiFromParameter is called.
void Slider::bindAndApplySettings(AudioParameter* p)
{
    parameter = p;
    if (p != nullptr)
        applySettings(p->getSettings());
}

void Slider::updateUiFromParameter()
{
    if (parameter != nullptr)
        slider.setValue(parameter->getDenormalisedValue(), juce::dontSendNotification);
}

int Slider::getBoundParameterIndex() const { return parameter != nullptr ? parameter->getParameterIndex() : -1; }

void Slider::sliderValueChanged(juce::Slider*)
{
    // The parameter is written first, so listeners that read it find the new value.
    if (parameter != nullptr)
        parameter->setDenormalisedValue((float)slider.getValue(), true);
    listeners.callChecked(juce::Component::BailOutChecker(this), [this](Listener& l) { l.onSliderValueChanged(*this); });
}

// Marks the start of a drag for an automatable parameter; sliderDragEnded must clear the mark with
// the same test, so the calls stay paired.
void Slider::sliderDragStarted(juce::Slider*)
{
    if (parameter != nullptr && parameter->isAutomatable())
        parameter->setAutomating(true);
}

void Slider::sliderDragEnded(juce::Slider*)
{
    if (parameter != nullptr && parameter->isAutomatable())
        parameter->setAutomating(false);
}

void Slider::setUnit(const juce::String& unit) { slider.setTextValueSuffix(unit); }

void Slider::setRange(double min, double max, double defaultValue)
{
    slider.setRange(min, max);
    slider.setDoubleClickReturnValue(true, defaultValue);
}

void Slider::setDefaultValue(double value, bool applyNow)
{
    slider.setDoubleClickReturnValue(true, value);
    // The notification is asynchronous, so the parameter and the listeners follow later on the
    // message thread.
    if (applyNow)
        slider.setValue(value, juce::sendNotificationAsync);
}

void Slider::resetToDefaultValue() { slider.setValue(slider.getDoubleClickReturnValue(), juce::sendNotificationAsync); }

double Slider::getDefaultValue() const { return slider.getDoubleClickReturnValue(); }

void Slider::setLabelText(const juce::String& text) { label.setText(text, juce::dontSendNotification); }

void Slider::setNumberOfDecimalPlaces(int decimals)
{
    slider.decimals = decimals;
    // The decimals are a plain field the slider doesn't watch, so the text must be rebuilt by
    // hand.
    slider.updateText();
}

// Affects later input only; the current value is not rounded.
void Slider::setSnapping(bool snap) { slider.snap = snap; }

// With dontSendNotification the bound parameter keeps its old value, since it is written only from
// sliderValueChanged.
void Slider::setValue(double value, juce::NotificationType notification) { slider.setValue(value, notification); }

double Slider::getValue() const { return slider.getValue(); }

void Slider::setAsCentred(bool isCentred)
{
    centred = isCentred;
    repaint();
}

void Slider::addListener(Listener* l) { listeners.add(l); }

void Slider::removeListener(Listener* l) { listeners.remove(l); }

} // namespace ZEV

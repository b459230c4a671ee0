#pragma once
#include "framework/widgets/GuiLabel.h"
#include "framework/widgets/UiObject.h"

namespace ZEV {

// A labelled on/off switch bound to a toggle parameter.
class ToggleButton : public juce::Component, private juce::Button::Listener, public UiObject {
public:
    explicit ToggleButton(const juce::String& name);
    ~ToggleButton() override;

    void resized() override;

    void applySettings(const ParamSettings& settings) override;
    double getNormalisedValue() override;
    // Binds only toggle parameters; any other leaves the widget unbound.
    void bindAndApplySettings(AudioParameter* parameter) override;
    void updateUiFromParameter() override;
    int getBoundParameterIndex() const override;

    void setLabelText(const juce::String& text);
    void setLabelFont(const juce::Font& font);
    void setToggleState(bool on, juce::NotificationType notification);
    bool getToggleState() const;
    // The label's share of the widget's width; -1 keeps it 110 pixels wide.
    void setLabelWidthPercentage(float fraction);

private:
    void buttonClicked(juce::Button*) override;

    juce::ToggleButton button;
    Label label;
    ToggleAudioParameter* parameter = nullptr;
    float labelWidthFraction = -1.0f;
};

} // namespace ZEV

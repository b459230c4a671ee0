#pragma once
#include "framework/widgets/GuiLabel.h"
#include "framework/widgets/UiObject.h"

namespace ZEV {

// A labelled number box bound to a juce::Value (never to a parameter):
// typed text is clamped to the range and written back with fixed decimals.
class NumberInput : public juce::Component, public UiObject, private juce::Label::Listener {
public:
    explicit NumberInput(const juce::String& name);
    ~NumberInput() override;

    void resized() override;
    void lookAndFeelChanged() override;

    void applySettings(const ParamSettings& settings) override;
    double getNormalisedValue() override;
    void bindAndApplySettings(AudioParameter*) override {}
    void updateUiFromParameter() override;
    int getBoundParameterIndex() const override { return -1; }

    void bindToValue(juce::Value& value);
    double getInputTextValueAsDouble() const;
    juce::String getInputText() const;
    bool isBeingEdited() const;
    void setLabelText(const juce::String& text);
    void setInfoText(const juce::String& text);
    virtual void setTextInput(const juce::String& text, juce::NotificationType notification);
    void setInputRestrictions(int maximumLength, const juce::String& allowedCharacters);
    void roundToInt(bool shouldRound);
    void hideInputBox(bool hide);

    // The editable box; its editor accepts only the allowed characters.
    class NumberBox : public Label {
    public:
        int maximumTextLength = 3;
        juce::String allowedCharacters;

    protected:
        juce::TextEditor* createEditorComponent() override;
    };

private:
    void labelTextChanged(juce::Label* changed) override;

    NumberBox box;
    Label nameLabel;
    Label infoLabel;
    juce::Value* boundValue = nullptr;
    double minimum = 0.0;
    double maximum = 1.0;
    int decimals = 1;
    bool roundToInteger = true;
};

} // namespace ZEV

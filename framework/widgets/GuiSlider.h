#pragma once
#include "framework/widgets/GuiLabel.h"
#include "framework/widgets/UiObject.h"

namespace ZEV {

// A labelled segmented slider with its value box on the right.
class Slider : public juce::Component, public UiObject, private juce::Slider::Listener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onSliderValueChanged(Slider& slider) = 0;
    };

    explicit Slider(const juce::String& name);
    ~Slider() override;

    void resized() override;
    void lookAndFeelChanged() override;

    void applySettings(const ParamSettings& settings) override;
    double getNormalisedValue() override;
    void bindAndApplySettings(AudioParameter* parameter) override;
    void updateUiFromParameter() override;
    int getBoundParameterIndex() const override;

    void setUnit(const juce::String& unit);
    void setRange(double min, double max, double defaultValue);
    void setDefaultValue(double value, bool applyNow);
    void resetToDefaultValue();
    double getDefaultValue() const;
    void setLabelText(const juce::String& text);
    void setNumberOfDecimalPlaces(int decimals);
    void setSnapping(bool snap);
    void setValue(double value, juce::NotificationType notification);
    double getValue() const;
    void setAsCentred(bool isCentred);
    bool isCentred() const { return centred; }
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // Whether the name label takes part in the layout.
    bool labelShown = true;

    // The slider inside: formats its value with a fixed number of decimals
    // and snaps to whole numbers when asked.
    class SliderInternal : public juce::Slider {
    public:
        double snapValue(double value, DragMode dragMode) override;
        juce::String getTextFromValue(double value) override;

        int decimals = 2;
        bool snap = false;
    };

private:
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    SliderInternal slider;
    Label label;
    AudioParameter* parameter = nullptr;
    juce::ListenerList<Listener> listeners;
    bool centred = false;
};

} // namespace ZEV

#pragma once
#include "framework/parameters/ParamSettings.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace ZEV {

// A host parameter described by ParamSettings. The host sees the value
// normalised to 0..1; the plug-in and the user see it in parameter units,
// mapped linearly over the settings' range.
//
// Its identity for VST3 and LV2 hosts (automation, saved sessions) is its
// host index: the id "p<index>" given at construction, which must match the
// position the processor adds it at. Parameters are never reordered.
class AudioParameter : public juce::AudioProcessorParameterWithID {
public:
    // A parameter that is not (yet) placed in a processor.
    static constexpr int kNoHostIndex = -1;
    static juce::String idForHostIndex(int hostIndex);

    explicit AudioParameter(ParamSettings settings, int hostIndex = kNoHostIndex);
    ~AudioParameter() override;

    float getValue() const override;
    // Stores the value held to 0..1 (a non-finite one is ignored); runs
    // valueCallback when it changed and callbacks are enabled.
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText(float normalisedValue, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;
    bool isAutomatable() const override;

    double getDenormalisedValue() const;
    // A plug-in side change: tells the host when automatable and either
    // notifyHost is set or a gesture runs.
    void setDenormalisedValue(float value, bool notifyHost);
    // A change from outside the host; never runs valueCallback.
    void updateDenormalisedValue(float value);
    void setNewName(const juce::String& newName);
    ParamSettings getSettings() const;
    // Begins or ends a change gesture (automatable parameters only).
    void setAutomating(bool on);
    bool isAutomating() const { return automating.load(); }
    bool getToggleState() const;
    void setToggleState(bool on);

    double normalise(double value) const;
    double denormalise(double normalisedValue) const;

    // Called with the new value in parameter units after each change made
    // through setValue; replaced by the owning processor.
    std::function<void(AudioParameter*, double)> valueCallback;
    // Key of the parameter in the local UI protocol; 0xffff: none.
    uint16_t uiId;

protected:
    bool isAddedToProcessor() const { return getParameterIndex() >= 0; }

private:
    ParamSettings settings;
    juce::String displayName;
    std::atomic<double> value;
    std::atomic<bool> automating { false };
    std::atomic<bool> callbacksEnabled { true };
};

// A two-state parameter shown as "On" / "Off".
class ToggleAudioParameter : public AudioParameter {
public:
    explicit ToggleAudioParameter(ParamSettings settings, int hostIndex = kNoHostIndex)
        : AudioParameter(std::move(settings), hostIndex)
    {
    }
    ~ToggleAudioParameter() override;

    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    juce::String getText(float normalisedValue, int maximumStringLength) const override;

    bool getToggleState() const { return getValue() > 0.5f; }
    void setToggleState(bool on);
};

} // namespace ZEV

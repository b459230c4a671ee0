/*
 * Keeps one normalised value in an atomic and converts it to parameter units at the edges.
 * setValue stores a change and runs valueCallback; setDenormalisedValue ends in setValue, directly
 * or by way of the host notification; updateDenormalisedValue stores first and mutes the callback
 * while it notifies. These three drop a value equal to the stored one, so an echoed value does not
 * run the callback again.
 */
#include "framework/parameters/AudioParameter.h"

#include <cmath>

namespace ZEV {

juce::String AudioParameter::idForHostIndex(int hostIndex)
{
    return hostIndex == kNoHostIndex ? juce::String("unplaced") : "p" + juce::String(hostIndex);
}

// settings must stay declared before displayName and value, which are computed from it. The no-op
// callback lets setValue run before a processor installs its own; calling an empty std::function
// would throw.
AudioParameter::AudioParameter(ParamSettings s, int hostIndex)
    : juce::AudioProcessorParameterWithID(juce::ParameterID { idForHostIndex(hostIndex), 1 }, s.name),
      valueCallback([](AudioParameter*, double) {}), uiId(0xffff), settings(std::move(s)),
      displayName(settings.name), value(normalise(settings.defaultValue))
{
}

AudioParameter::~AudioParameter() = default;

double AudioParameter::normalise(double v) const
{
    double const range = settings.maxValue - settings.minValue;
    // A title parameter has equal limits; without this check the division would be 0 / 0 and yield
    // NaN.
    if (range == 0.0)
        return 0.0;
    return (juce::jlimit(settings.minValue, settings.maxValue, v) - settings.minValue) / range;
}

double AudioParameter::denormalise(double n) const
{
    return settings.minValue + (settings.maxValue - settings.minValue) * juce::jlimit(0.0, 1.0, n);
}

float AudioParameter::getValue() const { return static_cast<float>(value.load()); }

void AudioParameter::setValue(float newValue)
{
    // Hosts, saved states and remote peers may hand over anything: a
    // non-finite value is refused and others are held to 0..1, so that
    // nothing outside the range reaches the engine or a saved state.
    if (!std::isfinite(newValue))
        return;
    double const n = juce::jlimit(0.0, 1.0, static_cast<double>(newValue));
    if (n == value.load())
        return;
    value.store(n);
    if (callbacksEnabled.load())
        valueCallback(this, denormalise(n));
}

float AudioParameter::getDefaultValue() const { return static_cast<float>(normalise(settings.defaultValue)); }

juce::String AudioParameter::getName(int) const { return displayName; }

juce::String AudioParameter::getLabel() const { return settings.unit; }

int AudioParameter::getNumSteps() const { return settings.numSteps; }

bool AudioParameter::isDiscrete() const { return settings.discrete; }

juce::String AudioParameter::getText(float n, int) const
{
    return juce::String(denormalise(n), settings.numDecimalPlaces);
}

float AudioParameter::getValueForText(const juce::String& text) const
{
    // Over -180 to 180, "90" becomes (90 + 180) / 360 = 0.75; text without a leading number counts
    // as 0.
    return static_cast<float>(normalise(text.getFloatValue()));
}

bool AudioParameter::isAutomatable() const { return settings.automatable; }

double AudioParameter::getDenormalisedValue() const { return denormalise(value.load()); }

void AudioParameter::setDenormalisedValue(float v, bool notifyHost)
{
    double const n = normalise(v);
    if (!std::isfinite(v) || n == value.load())
        return;
    if (settings.automatable && isAddedToProcessor() && (notifyHost || automating.load()))
        setValueNotifyingHost(static_cast<float>(n));
    else
        setValue(static_cast<float>(n));
}

void AudioParameter::updateDenormalisedValue(float v)
{
    double const n = normalise(v);
    if (!std::isfinite(v) || n == value.load())
        return;
    value.store(n);
    if (automating.load() || (!settings.automatable && isAddedToProcessor())) {
        // The notification calls setValue with the float form of n, which can differ from the
        // double just stored (0.1 does) and would then count as a change, so the callback stays
        // off until the host has been told.
        callbacksEnabled.store(false);
        setValueNotifyingHost(static_cast<float>(n));
        callbacksEnabled.store(true);
    }
}

void AudioParameter::setNewName(const juce::String& newName) { displayName = newName; }

ParamSettings AudioParameter::getSettings() const { return settings; }

void AudioParameter::setAutomating(bool on)
{
    // JUCE expects begin and end calls in pairs, so a repeated request is dropped.
    if (!settings.automatable || automating.load() == on)
        return;
    if (on)
        beginChangeGesture();
    else
        endChangeGesture();
    automating.store(on);
}

bool AudioParameter::getToggleState() const { return getValue() > 0.5f; }

void AudioParameter::setToggleState(bool on)
{
    float const n = on ? 1.0f : 0.0f;
    if (settings.automatable && isAddedToProcessor())
        setValueNotifyingHost(n);
    else
        setValue(n);
}

ToggleAudioParameter::~ToggleAudioParameter() = default;

juce::String ToggleAudioParameter::getText(float n, int) const { return n > 0.5f ? "On" : "Off"; }

// Hides the non-virtual base method, so a call through an AudioParameter pointer runs the base
// version; keep both alike.
void ToggleAudioParameter::setToggleState(bool on)
{
    float const n = on ? 1.0f : 0.0f;
    if (isAutomatable() && isAddedToProcessor())
        setValueNotifyingHost(n);
    else
        setValue(n);
}

} // namespace ZEV

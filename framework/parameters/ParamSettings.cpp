/*
 * Fills in ParamSettings for the common kinds of parameter and turns them into parameter objects.
 * The factories all go through genericParam, and the centred degree variants then adjust fields of
 * the result, so a new field gets its value in that one place.
 */
#include "framework/parameters/ParamSettings.h"

#include "framework/parameters/AudioParameter.h"

namespace ZEV {
namespace {

// Built on each call: the factories run during other files' static
// initialisation, when this file's constants may not exist yet.
juce::String degreeSign() { return juce::String::fromUTF8("\xc2\xb0"); }

} // namespace

ParamSettings ParamSettings::genericParam(const juce::String& name, const juce::String& unit, double minValue,
                                          double maxValue, double defaultValue, int numDecimalPlaces,
                                          bool automatable, int numSteps, bool discrete)
{
    // Fields are matched by position, so this order must follow the struct's declaration; the
    // literal false is centred.
    return ParamSettings { name, unit, minValue, maxValue, defaultValue, numDecimalPlaces,
                           false, automatable, numSteps, discrete };
}

ParamSettings ParamSettings::titleParam(const juce::String& name)
{
    // Equal limits make normalise return 0 and keep the value in parameter units at 0, whatever is
    // stored.
    return genericParam(name, "", 0.0, 0.0, 0.0, 0, false, 0, false);
}

ParamSettings ParamSettings::toggleParam(const juce::String& name, bool automatable, bool defaultOn)
{
    // discrete is false here, but a ToggleAudioParameter reports true and two steps through its
    // own overrides.
    return genericParam(name, "", 0.0, 1.0, defaultOn ? 1.0 : 0.0, 0, automatable, 2, false);
}

ParamSettings ParamSettings::centred180DegreeParam(const juce::String& name, bool automatable)
{
    auto settings = genericParam(name, degreeSign(), -180.0, 180.0, 0.0, 1, automatable,
                                 juce::AudioProcessor::getDefaultNumParameterSteps(), false);
    settings.centred = true;
    return settings;
}

ParamSettings ParamSettings::centred90DegreeParam(const juce::String& name, bool automatable)
{
    auto settings = centred180DegreeParam(name, automatable);
    // The default of 0 lies inside the narrower range too, so it needs no change.
    settings.minValue = -90.0;
    settings.maxValue = 90.0;
    return settings;
}

ParamSettings ParamSettings::ZeroTo360DegreeParam(const juce::String& name, bool automatable, double defaultValue)
{
    return genericParam(name, degreeSign(), 0.0, 360.0, defaultValue, 1, automatable,
                        juce::AudioProcessor::getDefaultNumParameterSteps(), false);
}

ParamSettings ParamSettings::decibelParam(const juce::String& name, double minValue, double maxValue,
                                          double defaultValue, bool automatable)
{
    return genericParam(name, " dB", minValue, maxValue, defaultValue, 1, automatable,
                        juce::AudioProcessor::getDefaultNumParameterSteps(), false);
}

// The object gets its own copy of these settings, so a temporary will do; the caller owns the raw
// pointer until addParameter takes it.
AudioParameter* ParamSettings::createParam(int hostIndex) const { return new AudioParameter(*this, hostIndex); }

ToggleAudioParameter* ParamSettings::createToggleParam(int hostIndex) const
{
    return new ToggleAudioParameter(*this, hostIndex);
}

} // namespace ZEV

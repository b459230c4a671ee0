#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {

class AudioParameter;
class ToggleAudioParameter;

// The degree sign appended to angle values.
const juce::String kDegreesChar = juce::String::fromUTF8("\xc2\xb0");

// A plain description of one host parameter: the processor turns it into a
// parameter object, the widget that shows the parameter reads it back.
struct ParamSettings {
    juce::String name;
    juce::String unit;
    double minValue;
    double maxValue;
    double defaultValue;
    int numDecimalPlaces;
    bool centred;
    bool automatable;
    int numSteps;
    bool discrete;

    static ParamSettings titleParam(const juce::String& name);
    static ParamSettings toggleParam(const juce::String& name, bool automatable, bool defaultOn);
    static ParamSettings centred180DegreeParam(const juce::String& name, bool automatable);
    static ParamSettings centred90DegreeParam(const juce::String& name, bool automatable);
    static ParamSettings ZeroTo360DegreeParam(const juce::String& name, bool automatable, double defaultValue);
    static ParamSettings decibelParam(const juce::String& name, double minValue, double maxValue, double defaultValue,
                                      bool automatable);
    static ParamSettings genericParam(const juce::String& name, const juce::String& unit, double minValue,
                                      double maxValue, double defaultValue, int numDecimalPlaces, bool automatable,
                                      int numSteps, bool discrete);

    // New parameter objects; the caller hands them to addParameter.
    // hostIndex: the position the processor adds the parameter at (its id).
    AudioParameter* createParam(int hostIndex = -1) const;
    ToggleAudioParameter* createToggleParam(int hostIndex = -1) const;
};

} // namespace ZEV

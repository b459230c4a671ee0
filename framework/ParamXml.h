#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {

// One host parameter in a saved-state element: the attribute is the
// parameter's name without spaces, the value its normalised value.
void getParamInXml(juce::XmlElement& xml, juce::AudioProcessorParameter* parameter);
// Restores one parameter (plain setValue, the host is not told); a missing
// or non-finite attribute restores the default. A null element does nothing.
void setParamInXml(juce::XmlElement* xml, juce::AudioProcessorParameter* parameter);

} // namespace ZEV

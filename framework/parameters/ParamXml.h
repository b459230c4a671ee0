#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {

// One host parameter in a saved-state element: the attribute is the
// parameter's name without spaces, the value its normalised value.
void getParamInXml(juce::XmlElement& xml, juce::AudioProcessorParameter* parameter);
// Restores one parameter (plain setValue, the host is not told); a missing
// or non-finite attribute restores the default, one outside 0..1 the
// nearer end of the range. A null element does nothing.
void setParamInXml(juce::XmlElement* xml, juce::AudioProcessorParameter* parameter);
// After a restore: an LV2 host learns parameter values only from change
// notifications, so it is told every restored value. Other wrappers read
// the values themselves after setStateInformation.
void announceRestoredValues(juce::AudioProcessor& processor);

} // namespace ZEV

#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ZEV {

// True when the layout's main input set (empty without an input bus) is one
// of ins and its main output set one of outs; false for an empty ins.
bool busSupportsChannelSets(const juce::AudioProcessor::BusesLayout& layout,
                            const std::vector<juce::AudioChannelSet>& ins,
                            const std::vector<juce::AudioChannelSet>& outs);

} // namespace ZEV

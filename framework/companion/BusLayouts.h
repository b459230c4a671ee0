#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ZEV {

// Checks of a proposed bus layout. They look only at the main buses: the
// first input and the first output bus; a missing bus counts as the empty
// set (0 channels). Sets compare equal when they hold the same channel types.

// True when the layout's main input set is one of ins and its main output
// set one of outs; an empty list accepts nothing.
bool busSupportsChannelSets(const juce::AudioProcessor::BusesLayout& layout,
                            const std::vector<juce::AudioChannelSet>& ins,
                            const std::vector<juce::AudioChannelSet>& outs);

// Main input and main output have exactly n channels each.
bool busEqualsChannelCount(const juce::AudioProcessor::BusesLayout& layout, int n);

// Main input has at least minIn channels and main output at least minOut.
bool busHasMinimumChannelCount(const juce::AudioProcessor::BusesLayout& layout, int minIn, int minOut);

// Second- or third-order ambisonics in and out. Under AAX the sets must be
// the ambisonic sets (input and output order chosen independently); under
// any other wrapper 9 in and 9 out, or 16 in and 16 out, of any type.
bool isDefaultAmbisonicIOChannelSetSupported(const juce::AudioProcessor::BusesLayout& layout,
                                             const juce::AudioProcessor& processor);

// The eight-channel hybrid format: under AAX it travels on a 7.1 stem, so
// only the 7.1 set; under any other wrapper 8 or more channels of any type.
bool isHHOAChannelSetSupported(const juce::AudioChannelSet& set, juce::AudioProcessor::WrapperType wrapperType);

} // namespace ZEV

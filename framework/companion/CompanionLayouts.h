#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {

// The layouts each companion plug-in accepts in isBusesLayoutSupported,
// built from the checks of BusLayouts.h.

// Mixlume: second- or third-order ambisonics in and out.
bool isMixLoudnessLayoutSupported(const juce::AudioProcessor::BusesLayout& layout,
                                  const juce::AudioProcessor& processor);
// Formshift: Mixlume's layouts, or else a main input that carries the
// eight-channel hybrid format.
bool isConverterLayoutSupported(const juce::AudioProcessor::BusesLayout& layout,
                                const juce::AudioProcessor& processor);
// Helmix: second- or third-order ambisonics in, stereo out under AAX;
// elsewhere 9 in and 9 out, or 16 in and 16 out.
bool isControlLayoutSupported(const juce::AudioProcessor::BusesLayout& layout, const juce::AudioProcessor& processor);
// Duolume: stereo in and out under AAX; elsewhere at least as many channels
// as the processor's main buses have now.
bool isStereoLoudnessLayoutSupported(const juce::AudioProcessor::BusesLayout& layout,
                                     const juce::AudioProcessor& processor);

} // namespace ZEV

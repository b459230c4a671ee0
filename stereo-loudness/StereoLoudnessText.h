#pragma once
#include <juce_core/juce_core.h>

namespace ZEV {

// Duolume's editor text, verbatim (the spaces before the line feeds belong to it).
const juce::String kStereoLoudnessText = "This plugin is intentionally blank and should be placed on the \n"
                                         "master stereo headlocked track. Loudness information from this \n"
                                         "track will be passed to the 'Mix Loudness' plugin. \n"
                                         "Please see the user guide for more details.";

} // namespace ZEV

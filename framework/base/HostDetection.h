#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {

// JUCE on Linux recognises only a few hosts; the others are known here by
// their executable's file name, as JUCE knows them on its other platforms
// (a name containing "reaper" is Reaper, "renoise" Renoise).
juce::PluginHostType::HostType hostTypeFromExecutableName(const juce::String& fileName);

// The host running this process: JUCE's answer, else by the executable's name.
juce::PluginHostType::HostType detectHostType();

// The host's name as JUCE describes it; "Unknown" for a host nobody knows.
juce::String hostDescription();

} // namespace ZEV

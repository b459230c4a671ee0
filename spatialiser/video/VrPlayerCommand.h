#pragma once
// The VR player's executable under the VR root and its command line.
#include <juce_core/juce_core.h>

namespace ZEV {

// root + "/Orvane Ambiora/Video Player/Client/Lumisphere.app/Contents/MacOS/Lumisphere"
juce::String vrPlayerExecutable(const juce::String& root);
// The bundle the video loader looks for: root + "/Orvane Ambiora/Video Player/Video Player.app"
juce::String vrPlayerMarker(const juce::String& root);
// "over_under" for 1, "side_by_side" for 2, else "mono".
juce::String vrStereoMode(int videoFormat);
// The executable first, then its arguments.
juce::StringArray vrPlayerCommandLine(const juce::String& executable, int videoFormat);
// An executable regular file (not a folder, FIFO or device).
bool isExecutableRegularFile(const juce::String& path);

} // namespace ZEV

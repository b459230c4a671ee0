#pragma once
// The three web pages the video loader may send the user to: the add-on
// page (VR player, AAX media player), the downloads page and the video
// guidelines. Build settings, empty by default; an empty address is never
// opened.
#include <juce_core/juce_core.h>

namespace ZEV {

struct VideoPages {
    juce::String addOn;
    juce::String downloads;
    juce::String guidelines;
};

VideoPages videoPagesFromBuild();

} // namespace ZEV

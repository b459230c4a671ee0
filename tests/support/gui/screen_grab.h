#pragma once
// What the virtual display shows of a window, in RGB: GL output is on the
// screen but not in a component snapshot.
#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_test {

// The area (in the window's pixels) as the display shows it; a null image
// when the window has no peer or the display cannot be opened.
juce::Image grabFromDisplay(juce::Component& window, juce::Rectangle<int> area);
// The whole window.
juce::Image grabFromDisplay(juce::Component& window);

} // namespace gui_test

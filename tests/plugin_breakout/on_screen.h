#pragma once
// Components of the breakout window on the virtual display, where their GL
// contexts start, and what the display shows of them (GL output is not in a
// component snapshot).
#include "plugin_widgets/gui_test_support.h"
#include "spatialiser/breakout/BreakoutPlayer.h"
#include "support/gui/screen_grab.h"

namespace breakout_test {

inline void putOnScreen(juce::Component& component, int width, int height)
{
    component.setSize(width, height);
    component.addToDesktop(0);
    component.setVisible(true);
}

// The player's GL set-up has run (camera made, renderers ready).
inline bool waitForGl(ZEV::BreakoutPlayer& player, int milliseconds = 10000)
{
    return gui_test::pumpUntil([&] { return player.isReady() && player.hasCamera(); }, milliseconds);
}

// Lets the player draw a few frames at its 60 Hz pace.
inline void letItDraw(int milliseconds = 300) { gui_test::pump(milliseconds); }

// What the virtual display shows of the window, in RGB.
inline juce::Image grabWindow(juce::Component& window) { return gui_test::grabFromDisplay(window); }

} // namespace breakout_test

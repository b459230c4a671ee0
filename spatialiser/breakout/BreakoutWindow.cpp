/*
 * Sets up a resizable desktop window that comes to the front when made, and passes a press of the
 * close button to the callback given at construction; the window does not delete itself.
 */
#include "spatialiser/breakout/BreakoutWindow.h"

#include "shell/SuiteVersion.h"

namespace ZEV {

BreakoutWindow::BreakoutWindow(std::function<void(BreakoutWindow*)> onClose)
    : juce::DocumentWindow("Orvane Player", juce::Colours::black, juce::DocumentWindow::allButtons, true),
      startUp({ "Pannora", SpatialiserVersion }), closed(std::move(onClose))
{
    setTopLeftPosition(50, 50);
    setResizable(true, true);
    setUsingNativeTitleBar(true);
    setWantsKeyboardFocus(true);
    setConstrainer(&constrainer);
    setAlwaysOnTop(true);
    toFront(true);
}

BreakoutWindow::~BreakoutWindow()
{
    setVisible(false);
    // Lets go of the view without deleting it.
    clearContentComponent();
    removeFromDesktop();
}

void BreakoutWindow::closeButtonPressed()
{
    if (closed)
        closed(this);
}

} // namespace ZEV

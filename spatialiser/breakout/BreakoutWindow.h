#pragma once
#include "framework/crash/SharedInitialiser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ZEV {

// The top-level, always-on-top "Orvane Player" window around the breakout
// view. Its content is not owned: the video renderer keeps the view.
class BreakoutWindow : public juce::DocumentWindow {
public:
    explicit BreakoutWindow(std::function<void(BreakoutWindow*)> onClose);
    ~BreakoutWindow() override;

    void closeButtonPressed() override;
    // The view's pop-out button acts as the close button.
    void popoutWindowButtonCallback() { closeButtonPressed(); }

private:
    EditorStartUp startUp;
    // No limits of its own: the view keeps its minimum size and aspect.
    juce::ComponentBoundsConstrainer constrainer;
    std::function<void(BreakoutWindow*)> closed;
};

} // namespace ZEV

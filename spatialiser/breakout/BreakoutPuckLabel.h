/*
 * A label component bound to one puck for its whole life, which takes its position, visibility and
 * text from that puck's listener callbacks.
 */
#pragma once
#include "spatialiser/editor/PannerTracker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// The name of a mirrored puck, 2 pixels under it, visible when the puck is.
class BreakoutPuckLabel : public juce::Component, private juce::ComponentListener {
public:
    BreakoutPuckLabel(PannerTracker& puck, int uiInstance);
    ~BreakoutPuckLabel() override;

    PannerTracker& getPuck() const { return puck; }
    int getUiInstance() const { return uiInstance; }
    juce::String const& getText() const { return text; }
    void paint(juce::Graphics& g) override;

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override { place(); }
    void componentVisibilityChanged(juce::Component&) override { place(); }
    void componentNameChanged(juce::Component&) override;
    void place();

    // Not owned, and used by the destructor, so the puck must outlive the label.
    PannerTracker& puck;
    int uiInstance;
    // Shown until the puck is next renamed.
    juce::String text { "name" };
};

} // namespace ZEV

/*
 * Follows one puck as its component listener: a move, resize or visibility change places the label
 * again, and a rename replaces its text.
 */
#include "spatialiser/breakout/BreakoutPuckLabel.h"

namespace ZEV {

BreakoutPuckLabel::BreakoutPuckLabel(PannerTracker& followed, int instance) : puck(followed), uiInstance(instance)
{
    setInterceptsMouseClicks(false, false);
    puck.addComponentListener(this);
    place();
}

BreakoutPuckLabel::~BreakoutPuckLabel() { puck.removeComponentListener(this); }

void BreakoutPuckLabel::place()
{
    setVisible(puck.isVisible());
    // The label is 100 wide and centred on the puck: a puck at x = 200, 30 wide, gives 200 + 15 -
    // 50 = 165.
    setBounds(puck.getX() + puck.getWidth() / 2 - 50, puck.getY() + puck.getHeight() + 2, 100, 20);
}

void BreakoutPuckLabel::componentNameChanged(juce::Component&)
{
    text = puck.getName();
    repaint();
}

void BreakoutPuckLabel::paint(juce::Graphics& g)
{
    auto const colour = puck.getPuckColour();
    float const alpha = puck.getAlpha();
    g.fillAll(colour.withAlpha(0.7f * alpha));
    g.setColour(colour.interpolatedWith(juce::Colours::white.withAlpha(alpha), 0.7f * alpha));
    g.drawText(text, getLocalBounds(), juce::Justification::centred, true);
}

} // namespace ZEV

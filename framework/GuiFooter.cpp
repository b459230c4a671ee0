/*
 * Paints two fixed labels at the component's left and right edges; the version text is set once,
 * in the constructor.
 */
#include "GuiFooter.h"

#include "Colours.h"

namespace ZEV {

ZEVFooter::ZEVFooter(const char* versionText) : version(juce::String::fromUTF8(versionText))
{
    setInterceptsMouseClicks(false, false);
}

void ZEVFooter::paint(juce::Graphics& g)
{
    int const w = getWidth(), h = getHeight();
    g.setFont(juce::Font(12.0f));
    g.setColour(Colours::DisabledText.withAlpha(0.5f));
    g.drawText("ambiX", juce::Rectangle<int>(0, h - 40, 70, h), juce::Justification::centredLeft, true);
    g.setColour(Colours::CardTitle.withMultipliedBrightness(1.1f));
    // The box starts 70 pixels from the right edge, so it follows the width; text too long for it
    // ends in an ellipsis.
    g.drawText("v" + version, juce::Rectangle<int>(w - 70, h - 40, 70, h), juce::Justification::centredRight, true);
}

} // namespace ZEV

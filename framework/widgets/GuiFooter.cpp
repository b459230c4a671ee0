/*
 * Draws two fixed texts at the footer's edges and hosts a ProcessRateNotice between them, which
 * can be built only once a plug-in editor is found among the parents.
 */
#include "framework/widgets/GuiFooter.h"

#include "framework/base/Colours.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    g.drawText("v" + version, juce::Rectangle<int>(w - 70, h - 40, 70, h), juce::Justification::centredRight, true);
}

// The texts are 70 pixels wide, so an inset of 72 leaves a gap of 2 on each side.
void ZEVFooter::resized()
{
    // Between the format and the version texts.
    if (rateNotice)
        rateNotice->setBounds(getLocalBounds().reduced(72, 0));
}

// JUCE calls this whenever a parent changes, so the first test keeps the notice from being built
// twice.
void ZEVFooter::parentHierarchyChanged()
{
    if (rateNotice)
        return;
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>()) {
        rateNotice = std::make_unique<ProcessRateNotice>(editor->processor);
        addChildComponent(*rateNotice);
        // The footer may already have its final size, in which case no further resize would place
        // the notice.
        resized();
    }
}

} // namespace ZEV

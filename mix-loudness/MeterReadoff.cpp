/*
 * Shows a level as text in a box and passes mouse presses on to listeners. The title and outline
 * are a cached child component, so a level change redraws just the number. The clip state stays
 * set until resetClipIndicator() is called.
 */
#include "mix-loudness/MeterReadoff.h"

#include "framework/base/Colours.h"

#include <cmath>

namespace ZEV {

StaticReadoffParts::StaticReadoffParts(MeterConfiguration c) : configuration(std::move(c)) {}

StaticReadoffParts::~StaticReadoffParts() = default;

void StaticReadoffParts::paint(juce::Graphics& g)
{
    int const w = getWidth();
    g.setColour(juce::Colours::white.withAlpha(1.0f));
    g.setFont(juce::Font("Arial", 13.0f, juce::Font::plain));
    g.drawText(configuration.shortName, juce::Rectangle<int>(0, 0, w, 20), juce::Justification::right, true);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.drawRect(w - 54, 20, 54, 24, 1);
}

MeterReadoff::MeterReadoff(MeterConfiguration c) : configuration(std::move(c)), staticParts(configuration)
{
    addAndMakeVisible(staticParts);
    staticParts.setBufferedToImage(true);
    // Clicks on the title and box are the readout's clicks.
    staticParts.addMouseListener(this, false);
    if (configuration.resettable)
        staticParts.setTooltip("click to reset");
}

MeterReadoff::~MeterReadoff() { staticParts.removeMouseListener(this); }

// The child covers the whole readout, so presses land on it and reach mouseDown() through the
// mouse listener added in the constructor.
void MeterReadoff::resized() { staticParts.setBounds(0, 0, getWidth(), getHeight()); }

void MeterReadoff::setLeveldB(float level)
{
    levelDb = level;
    // Strictly above counts: with a threshold of 0, a level of 0.0 is no clip but 0.1 is. A lower
    // level later does not clear the flag.
    if (configuration.showClipIndicator && level > static_cast<float>(configuration.clipThresholdDb))
        clipped = true;
    // Exactly -96 already reads "-Inf", as do minus infinity and a value that is not a number,
    // since the comparison fails for them.
    valueText = level > -96.0f ? juce::String(level, 1) : juce::String("-Inf");
    repaint();
}

void MeterReadoff::resetClipIndicator()
{
    clipped = false;
    repaint();
}

void MeterReadoff::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void MeterReadoff::removeListener(Listener* listener) { listeners.removeAllInstancesOf(listener); }

void MeterReadoff::mouseDown(const juce::MouseEvent&)
{
    // Last to first; a listener may remove itself or others meanwhile.
    for (int i = listeners.size(); --i >= 0;) {
        listeners.getUnchecked(i)->onMeterReadoffMouseDown(*this);
        // If the call at index 2 empties the list, i becomes 0 and the loop's decrement ends it
        // instead of reading past the end.
        i = juce::jmin(i, listeners.size());
    }
}

void MeterReadoff::paint(juce::Graphics& g)
{
    g.setColour(clipped ? juce::Colours::red.withAlpha(1.0f) : Colours::ActionButtonColour);
    g.setFont(juce::Font("Arial", 13.0f, juce::Font::plain));
    g.drawText(valueText, juce::Rectangle<int>(getWidth() - 54, 20, 54, 22), juce::Justification::centred, true);
}

} // namespace ZEV

/*
 * Converts dB marks to pixel rows and paints a tick and number at each one.
 */
#include "mix-loudness/MeterAxis.h"

namespace ZEV {

// The initialisers build on each other in declaration order: configuration, then rangeDb, then
// bottomDb.
MeterAxis::MeterAxis(MeterConfiguration c)
    : configuration(std::move(c)),
      rangeDb(static_cast<int>(meterRangeDb(configuration))),
      bottomDb(configuration.topDb - rangeDb)
{
}

MeterAxis::~MeterAxis() = default;

int MeterAxis::markY(int markDb) const
{
    // With a top of 6 and 3 dB per step, the bottom is -96; mark -18 is 26 steps up, so y is 247 -
    // 182 = 65.
    float const steps = static_cast<float>(markDb - bottomDb) / configuration.dbPerStep;
    return static_cast<int>(steps * -7.0f + 248.0f - 1.0f);
}

void MeterAxis::paint(juce::Graphics& g)
{
    g.setFont(juce::Font("Arial", 9.0f, juce::Font::plain));
    for (int const mark : configuration.marks) {
        int const y = markY(mark);
        g.setColour(juce::Colours::lightgrey.withAlpha(1.0f));
        g.fillRect(configuration.tickX, y, 6, 1);
        g.drawText(juce::String(mark), juce::Rectangle<int>(configuration.tickLabelX, y - 4, 15, 15),
                   juce::Justification::topRight, true);
    }
}

} // namespace ZEV

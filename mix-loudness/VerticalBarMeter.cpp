/*
 * Assembles the meter from its parts and routes calls between them. A level goes to the clip lamp
 * and to the moving bar; a click on the lamp comes back through the private listener and is passed
 * on to the meter's own listeners. The bar, lamp and labels share offsets taken from the
 * configuration, so they line up in one column.
 */
#include "mix-loudness/VerticalBarMeter.h"

#include "framework/base/Colours.h"

namespace ZEV {

// configuration is declared before the parts and so is initialised first. They must read it and
// not c, which has been moved from by then.
VerticalBarMeter::VerticalBarMeter(MeterConfiguration c)
    : configuration(std::move(c)),
      axis(configuration),
      backgroundBar(configuration.gradientBar, Colours::ActionButtonColour),
      barAnimation(configuration),
      clipIndicator(static_cast<float>(configuration.clipThresholdDb))
{
    // The parts reach further down than this: unitLabel ends at 298 + 20 = 318, so a parent has to
    // give at least that height to show them all.
    setSize(100, 70);
    int const x = configuration.barAreaX + configuration.barX;

    axis.setBounds(configuration.axisX, 18, 24, 258);
    // Keeps the drawn scale as an image, so repaints can reuse it.
    axis.setBufferedToImage(true);
    addAndMakeVisible(axis);

    barAnimation.setBounds(configuration.barAreaX, 16, 88, 250);
    // backgroundBar is added last and would otherwise be drawn over the animation.
    barAnimation.setAlwaysOnTop(true);
    addAndMakeVisible(barAnimation);

    clipIndicator.setBounds(x, 16, 20, 12);
    clipIndicator.setAlwaysOnTop(true);
    // The flag decides visibility alone: a hidden lamp still tests levels, so isClipped() keeps
    // working.
    if (configuration.showClipIndicator)
        addAndMakeVisible(clipIndicator);
    clipIndicator.addListener(this);

    symbolLabel.setBounds(x - 3, 274, 28, 35);
    symbolLabel.setJustificationType(juce::Justification::centred);
    symbolLabel.setFont(juce::Font("Arial", 16.0f, juce::Font::plain));
    symbolLabel.setText(configuration.symbol, juce::dontSendNotification);
    symbolLabel.setTooltip(configuration.name);
    addAndMakeVisible(symbolLabel);

    unitLabel.setBounds(x - 4, 298, 40, 20);
    unitLabel.setJustificationType(juce::Justification::left);
    unitLabel.setFont(juce::Font("Arial", 9.0f, juce::Font::plain));
    unitLabel.setText(configuration.unit, juce::dontSendNotification);
    addAndMakeVisible(unitLabel);

    // Starts at 28, where the lamp ends (16 + 12), and ends at 266 together with barAnimation (16
    // + 250).
    backgroundBar.setBounds(x, 28, 20, 238);
    addAndMakeVisible(backgroundBar);
}

VerticalBarMeter::~VerticalBarMeter() { clipIndicator.removeListener(this); }

void VerticalBarMeter::setLeveldB(float level)
{
    levelDb = level;
    checkForClip(level);
    barAnimation.setdBLevel(level);
}

void VerticalBarMeter::checkForClip(float level) { clipIndicator.checkClip(level); }

void VerticalBarMeter::resetClipIndicator() { clipIndicator.resetClipIndicator(); }

void VerticalBarMeter::bindAndApplySettings(AudioParameter* parameter) { barAnimation.bindAndApplySettings(parameter); }

void VerticalBarMeter::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void VerticalBarMeter::removeListener(Listener* listener)
{
    listeners.removeAllInstancesOf(listener);
    clipIndicator.removeListener(this);
}

void VerticalBarMeter::onClipIndicatorMouseDown(ClipIndicator& indicator)
{
    if (&indicator != &clipIndicator)
        return;
    // Last to first; a listener may remove itself or others meanwhile.
    for (int i = listeners.size(); --i >= 0;) {
        listeners.getUnchecked(i)->onClipIndicatorMouseDown(*this);
        // Keeps the index within a list that shrank. If the last of three listeners removes
        // itself, i stays 2 and the next turn takes 1; if it empties the list, i becomes 0 and the
        // loop ends.
        i = juce::jmin(i, listeners.size());
    }
}

} // namespace ZEV

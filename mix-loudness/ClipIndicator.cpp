/*
 * Latches a lamp when a level exceeds the threshold and passes clicks on to listeners. A click
 * does not clear the lamp by itself; that takes a call to resetClipIndicator.
 */
#include "mix-loudness/ClipIndicator.h"

namespace ZEV {

ClipIndicator::ClipIndicator(float thresholdDb_) : thresholdDb(thresholdDb_) {}

ClipIndicator::~ClipIndicator() = default;

void ClipIndicator::checkClip(float level)
{
    if (level > thresholdDb) {
        clipped = true;
        repaint();
    }
}

void ClipIndicator::resetClipIndicator()
{
    clipped = false;
    repaint();
}

void ClipIndicator::addListener(Listener* listener)
{
    // The pointer is not owned, so a listener must be removed before it is destroyed.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void ClipIndicator::removeListener(Listener* listener) { listeners.removeAllInstancesOf(listener); }

void ClipIndicator::mouseDown(const juce::MouseEvent&)
{
    // Last to first; a listener may remove itself or others meanwhile.
    for (int i = listeners.size(); --i >= 0;) {
        listeners.getUnchecked(i)->onClipIndicatorMouseDown(*this);
        // Keeps the index within a list that shrank during the call: from index 3 with two
        // listeners left, i becomes 2 and the loop continues at 1.
        i = juce::jmin(i, listeners.size());
    }
}

void ClipIndicator::paint(juce::Graphics& g)
{
    g.setColour(clipped ? juce::Colours::red : juce::Colours::grey.withAlpha(0.6f));
    g.fillRect(0, 0, 20, 11);
}

} // namespace ZEV

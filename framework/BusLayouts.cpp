/*
 * Checks a host's proposed main buses against lists of allowed channel sets; both sides must
 * match, so an empty outs is refused too.
 */
#include "BusLayouts.h"

#include <algorithm>

namespace ZEV {

bool busSupportsChannelSets(const juce::AudioProcessor::BusesLayout& layout,
                            const std::vector<juce::AudioChannelSet>& ins,
                            const std::vector<juce::AudioChannelSet>& outs)
{
    if (ins.empty())
        return false;
    // Without an input bus the set is empty, and passes only if ins lists an empty set.
    const juce::AudioChannelSet in = layout.inputBuses.isEmpty() ? juce::AudioChannelSet() : layout.getMainInputChannelSet();
    const juce::AudioChannelSet out = layout.getMainOutputChannelSet();
    return std::find(ins.begin(), ins.end(), in) != ins.end() && std::find(outs.begin(), outs.end(), out) != outs.end();
}

} // namespace ZEV

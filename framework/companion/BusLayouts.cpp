/*
 * Judges a proposed bus layout by its main input and output sets. Two helpers read those sets, and
 * the list, exact-count and minimum-count checks build on them. The ambisonic and hybrid checks
 * choose by wrapper: exact channel sets under AAX, channel counts elsewhere.
 */
#include "framework/companion/BusLayouts.h"

#include <algorithm>

namespace ZEV {
namespace {

using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;

Set mainInput(const Layout& layout) { return layout.inputBuses.isEmpty() ? Set() : layout.getMainInputChannelSet(); }

Set mainOutput(const Layout& layout) { return layout.outputBuses.isEmpty() ? Set() : layout.getMainOutputChannelSet(); }

} // namespace

bool busSupportsChannelSets(const Layout& layout, const std::vector<Set>& ins, const std::vector<Set>& outs)
{
    // An empty outs needs no test of its own: the search below then finds nothing and the result
    // is false.
    if (ins.empty())
        return false;
    const Set in = mainInput(layout);
    const Set out = mainOutput(layout);
    return std::find(ins.begin(), ins.end(), in) != ins.end() && std::find(outs.begin(), outs.end(), out) != outs.end();
}

bool busEqualsChannelCount(const Layout& layout, int n)
{
    return mainInput(layout).size() == n && mainOutput(layout).size() == n;
}

bool busHasMinimumChannelCount(const Layout& layout, int minIn, int minOut)
{
    if (mainInput(layout).size() < minIn)
        return false;
    return mainOutput(layout).size() >= minOut;
}

bool isDefaultAmbisonicIOChannelSetSupported(const Layout& layout, const juce::AudioProcessor& processor)
{
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AAX) {
        const std::vector<Set> sets { Set::ambisonic(2), Set::ambisonic(3) };
        return busSupportsChannelSets(layout, sets, sets);
    }
    // Order n has (n + 1) squared channels, so these are 9 and 16; 9 in with 16 out fails both
    // tests.
    return busEqualsChannelCount(layout, Set::ambisonic(2).size())
        || busEqualsChannelCount(layout, Set::ambisonic(3).size());
}

bool isHHOAChannelSetSupported(const Set& set, juce::AudioProcessor::WrapperType wrapperType)
{
    const Set sevenOne = Set::create7point1();
    if (wrapperType == juce::AudioProcessor::wrapperType_AAX)
        return set == sevenOne;
    // 7.1 has 8 channels, so a 7-channel set is refused and a 9-channel one passes.
    return set.size() >= sevenOne.size();
}

} // namespace ZEV

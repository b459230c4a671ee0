/*
 * Decides which bus layouts each companion plug-in accepts, by combining the shared layout checks.
 * The wrapper type picks the rule: named channel sets under AAX, plain channel counts elsewhere.
 */
#include "framework/companion/CompanionLayouts.h"

#include "framework/companion/BusLayouts.h"

namespace ZEV {
namespace {

using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;

bool isAax(const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_AAX;
}

} // namespace

bool isMixLoudnessLayoutSupported(const Layout& layout, const juce::AudioProcessor& processor)
{
    return isDefaultAmbisonicIOChannelSetSupported(layout, processor);
}

bool isConverterLayoutSupported(const Layout& layout, const juce::AudioProcessor& processor)
{
    if (isDefaultAmbisonicIOChannelSetSupported(layout, processor))
        return true;
    // Only the input is looked at from here on: outside AAX, 10 channels in and 2 out is accepted,
    // though the ambisonic check refused it.
    const Set in = layout.inputBuses.isEmpty() ? Set() : layout.getMainInputChannelSet();
    return isHHOAChannelSetSupported(in, processor.wrapperType);
}

bool isControlLayoutSupported(const Layout& layout, const juce::AudioProcessor& processor)
{
    if (isAax(processor))
        return busSupportsChannelSets(layout, { Set::ambisonic(2), Set::ambisonic(3) }, { Set::stereo() });
    // Outside AAX the output must be as wide as the input, so 9 in with stereo out is refused
    // here.
    return busEqualsChannelCount(layout, Set::ambisonic(2).size())
        || busEqualsChannelCount(layout, Set::ambisonic(3).size());
}

bool isStereoLoudnessLayoutSupported(const Layout& layout, const juce::AudioProcessor& processor)
{
    if (isAax(processor))
        return busSupportsChannelSets(layout, { Set::stereo() }, { Set::stereo() });
    // The minimum follows the processor's current main buses: with 2 in and 2 out now, 6 in and 2
    // out passes and 1 in fails.
    return busHasMinimumChannelCount(layout, processor.getMainBusNumInputChannels(),
                                     processor.getMainBusNumOutputChannels());
}

} // namespace ZEV

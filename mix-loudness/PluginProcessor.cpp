/*
 * Links the host and the shell to the loudness metering. The constructor sets up the buses and the
 * host parameter, then connects to the shell. update() passes the shell's data and the current
 * channel counts to the same metering object that processBlock() feeds with audio.
 */
#include "mix-loudness/PluginProcessor.h"

#include "mix-loudness/LoudnessParameters.h"
#include "mix-loudness/PluginEditor.h"
#include "framework/companion/CompanionLayouts.h"
#include "framework/base/FourCharCode.h"

namespace ZEV {
namespace Audio {
namespace {

CompanionProcessor::Identity mixLoudnessIdentity()
{
    // Second order means (2 + 1)^2 = 9 channels each way, while the default buses below have third
    // order, (3 + 1)^2 = 16.
    const auto secondOrder = juce::AudioChannelSet::ambisonic(2);
    return { "Mixlume", "ZEV_MIX_LOUDNESS", { { secondOrder, secondOrder, fourCharCode("jcaa"), fourCharCode("jyaa") } } };
}

} // namespace

MixLoudness::BusesProperties MixLoudness::getDefaultBusesProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::ambisonic(3), true)
        .withOutput("Output", juce::AudioChannelSet::ambisonic(3), true);
}

MixLoudness::MixLoudness() : CompanionProcessor(getDefaultBusesProperties(), mixLoudnessIdentity())
{
    momentaryParameter = kLoudnessMomentary.createParam(0);
    addHostParameter(momentaryParameter);
    connectToShell();
}

// The body runs before the members are destroyed, so metering still exists while the shell link is
// being cut.
MixLoudness::~MixLoudness() { disconnectFromShell(); }

void MixLoudness::update(PluginShellClient::Data&& data)
{
    // With no input bus there is no bus 0 to ask, so the count is 0. The total passed beside it
    // covers further input buses too.
    const int mainInputs = getBusCount(true) > 0 ? getChannelCountOfBus(true, 0) : 0;
    metering.reconfigure(std::move(data), { getTotalNumInputChannels(), getTotalNumOutputChannels(), mainInputs });
}

void MixLoudness::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    metering.process(buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                     buffer.hasBeenCleared());
}

bool MixLoudness::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isMixLoudnessLayoutSupported(layout, *this);
}

juce::AudioProcessorEditor* MixLoudness::createEditor() { return new UI::MixLoudnessEditor(*this); }

} // namespace Audio
} // namespace ZEV

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ZEV::Audio::MixLoudness(); }

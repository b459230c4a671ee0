/*
 * Creates the plug-in for the host and carries its audio towards the shell. createPluginFilter
 * goes through create, where one static slot decides between the real processor and a placeholder.
 * The real one connects to the shell when built, and until update has delivered the shell's data,
 * processBlock hands nothing over.
 */
#include "stereo-loudness/PluginProcessor.h"

#include "stereo-loudness/PluginEditor.h"
#include "framework/companion/CompanionLayouts.h"
#include "framework/base/FourCharCode.h"
#include "framework/companion/InheritingNoop.h"
#include "framework/widgets/PluginLogos.h"

#include "shell/SuiteVersion.h"

namespace ZEV {
namespace Audio {
namespace {

CompanionProcessor::Identity stereoLoudnessIdentity()
{
    const auto stereo = juce::AudioChannelSet::stereo();
    return { "Duolume", "ZEV_STEREO_LOUDNESS", { { stereo, stereo, fourCharCode("jcaa"), fourCharCode("jyaa") } } };
}

} // namespace

SingleInstanceSlot<StereoLoudness> StereoLoudness::instance_;

juce::AudioProcessor* StereoLoudness::create()
{
    // Captured by copy below, since the placeholder may call it long after create has returned.
    const auto makeReal = [] { return new StereoLoudness(); };
    return createSingleInstance<juce::AudioProcessor>(instance_, makeReal, [makeReal] {
        return new InheritingNoop<StereoLoudnessLogo>(getMaxChannelCountBusProperties(),
                                                      { "Duolume", StereoLoudnessVersion }, instance_,
                                                      [makeReal] { return buildClaimed(instance_, makeReal); });
    });
}

StereoLoudness::BusesProperties StereoLoudness::getMaxChannelCountBusProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

StereoLoudness::StereoLoudness() : CompanionProcessor(getMaxChannelCountBusProperties(), stereoLoudnessIdentity())
{
    // handOver is already constructed here, so an update may arrive as soon as the connection
    // stands.
    connectToShell();
}

StereoLoudness::~StereoLoudness()
{
    instance_.release();
    // Must happen in this body: handOver is destroyed right after it, and a later update would
    // reach a dead member.
    disconnectFromShell();
}

void StereoLoudness::update(PluginShellClient::Data&& data) { handOver.update(std::move(data)); }

void StereoLoudness::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Only read pointers are passed on, so the buffer leaves as it came.
    handOver.process(buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
}

bool StereoLoudness::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isStereoLoudnessLayoutSupported(layout, *this);
}

juce::AudioProcessorEditor* StereoLoudness::createEditor() { return new UI::StereoLoudnessEditor(*this); }

} // namespace Audio
} // namespace ZEV

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return ZEV::Audio::StereoLoudness::create(); }

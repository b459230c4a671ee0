/*
 * Sets up a third-order ambisonic processor, (3 + 1)^2 = 16 channels each way, that hands the
 * sample rate and block size to the shell client.
 */
#include "PluginProcessor.h"

namespace ZEV {
namespace Audio {

ZEVSpatialiser::ZEVSpatialiser()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::ambisonic(3), true)
                               .withOutput("Output", juce::AudioChannelSet::ambisonic(3), true)),
      shellClient(PluginShell::get())
{
}

ZEVSpatialiser::~ZEVSpatialiser() = default;

void ZEVSpatialiser::prepareToPlay(double sampleRate, int blockSize)
{
    (void)shellClient.initialise(static_cast<float>(sampleRate), blockSize);
}

// The buffer is left untouched, so the input passes through as the output.
void ZEVSpatialiser::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

} // namespace Audio
} // namespace ZEV

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ZEV::Audio::ZEVSpatialiser(); }

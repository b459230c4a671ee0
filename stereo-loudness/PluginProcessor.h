#pragma once
#include "stereo-loudness/StereoHandOver.h"
#include "framework/companion/CompanionProcessor.h"
#include "framework/companion/SingleInstanceSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {
namespace Audio {

// Duolume's processor, once per bundle in a host process on the master
// head-locked stereo track: passes the stereo stem through untouched and
// hands every block to Mixlume through the shell.
class StereoLoudness : public CompanionProcessor {
public:
    // The bundle's factory: the real processor while none lives in this
    // bundle's process, else a placeholder that becomes the real processor
    // if the live one goes while it waits.
    static juce::AudioProcessor* create();

    StereoLoudness();
    ~StereoLoudness() override;

    static BusesProperties getMaxChannelCountBusProperties();

    void update(PluginShellClient::Data&& data) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Under AAX stereo only. Elsewhere the current main counts are the
    // minimum: a layout is accepted only with at least as many channels as
    // the buses have now, so the minimum is only ever raised.
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getBlockSize() const { return handOver.getBlockSize(); }

private:
    static SingleInstanceSlot<StereoLoudness> instance_;

    StereoHandOver handOver;

    JUCE_DECLARE_NON_COPYABLE(StereoLoudness)
};

} // namespace Audio
} // namespace ZEV

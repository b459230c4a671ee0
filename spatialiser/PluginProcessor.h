/*
 * Presents a JUCE audio processor to the host with no MIDI, no tail, no editor and no saved state,
 * and holds one shell client per instance.
 */
#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include "shell/PluginShellClient.h"

namespace ZEV {
namespace Audio {

class ZEVSpatialiser : public juce::AudioProcessor {
public:
    ZEVSpatialiser();
    ~ZEVSpatialiser() override;

    const juce::String getName() const override { return "Pannora"; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // Null agrees with hasEditor() returning false; change the two together, since hosts ask that
    // one first.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // Stays at least 1, as some hosts cope badly with zero programs; index 0 is then the sole
    // valid one.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    // Held by value: constructed before the constructor's body runs and destroyed after the
    // destructor's body.
    PluginShellClient shellClient;
};

} // namespace Audio
} // namespace ZEV

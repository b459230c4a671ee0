#pragma once
// A processor that does nothing of its own: no audio, no programs, no
// state, no editor. The placeholder plug-in derives from it (and tests
// that need a processor carrying only parameters or buses).
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {
namespace Audio {

class InertProcessor : public juce::AudioProcessor {
public:
    using juce::AudioProcessor::AudioProcessor;

    const juce::String getName() const override { return "inert"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

} // namespace Audio
} // namespace ZEV

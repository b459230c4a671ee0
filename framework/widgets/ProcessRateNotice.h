#pragma once
#include "shell/PluginShellClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ZEV {

// The shell renders every instance of a host process at one sample rate,
// that of the latest preparation in the process. This notice is shown
// while an instance's host rate differs from it, naming both rates; it
// re-reads them twice a second.
class ProcessRateNotice : public juce::Component, private juce::Timer {
public:
    explicit ProcessRateNotice(const juce::AudioProcessor& processor);
    ~ProcessRateNotice() override;

    // The notice for these rates; empty when they agree or one is unknown (0).
    static juce::String textFor(double hostRate, double processRate);

    juce::String getText() const { return text; }
    // Reads both rates again; shows or hides the notice.
    void refresh();
    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override { refresh(); }

    const juce::AudioProcessor& processor;
    // Written by the shell, under its lock, whenever an instance prepares.
    std::atomic<float> processRate { 0.0f };
    PluginShellClient rateWatch;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE(ProcessRateNotice)
};

} // namespace ZEV

#pragma once
// Duolume's head-locked stem as Mixlume meters it: Mixlume's metering (the
// code its bundle runs) in this process, registered with the shell as
// Mixlume registers it, beside a hosted Duolume.
#include "HostedPlugin.h"

#include "mix-loudness/LoudnessMetering.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace HostingTest {

// Meters a silent third-order mix with the stem Duolume hands over.
struct MixlumeStemMeter {
    ZEV::Audio::LoudnessMetering metering;
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       metering.reconfigure(std::move(data), { 16, 16, 16 });
                                   } };

    // One block of the silent mix, metered with the stem handed over since the last.
    void meterBlock()
    {
        if (mix.empty())
            for (int c = 0; c < 16; ++c)
                mix.push_back(silence.data() + size_t(c) * kBlockSize);
        metering.process(mix.data(), 16, kBlockSize, false);
    }

private:
    std::vector<float> silence = std::vector<float>(size_t(16) * kBlockSize, 0.0f);
    std::vector<const float*> mix;
};

// Sends a 1 kHz tone at -23 dBFS in both channels through Duolume for the
// blocks, each followed by a block of Mixlume's metering; fails as soon as
// Duolume changes a sample of its stem (EBU Tech 3341, case 1, reads -23 LUFS).
inline testing::AssertionResult passToneThroughDuolume(juce::AudioPluginInstance& duolume, MixlumeStemMeter& mixlume,
                                                       int blocks)
{
    juce::AudioBuffer<float> stem(2, kBlockSize);
    juce::MidiBuffer midi;
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    const double step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / kSampleRate;
    long frame = 0;
    for (int block = 0; block < blocks; ++block) {
        for (int i = 0; i < kBlockSize; ++i, ++frame) {
            const auto s = float(amplitude * std::sin(step * double(frame)));
            stem.setSample(0, i, s);
            stem.setSample(1, i, s);
        }
        const juce::AudioBuffer<float> copy(stem);
        duolume.processBlock(stem, midi);
        for (int c = 0; c < 2; ++c)
            if (std::memcmp(stem.getReadPointer(c), copy.getReadPointer(c), sizeof(float) * kBlockSize) != 0)
                return testing::AssertionFailure() << "channel " << c << " of block " << block << " changed";
        mixlume.meterBlock();
    }
    return testing::AssertionSuccess();
}

} // namespace HostingTest

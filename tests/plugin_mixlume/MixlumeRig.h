#pragma once
// Runs Mixlume's processor in process as a host does, with the real shell
// of libCorehall.so, and plays Duolume's part of the head-locked hand-over.
#include "mix-loudness/PluginProcessor.h"

#include "shell/PluginShellClient.h"
#include "shell/ZEV_HeadlockData.h"
#include "shell/ZEV_PluginShell.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace MixlumeTest {

using ZEV::Audio::MixLoudness;

constexpr double kPi = 3.14159265358979323846;

// Duolume's side: its own shell client keeps the current hand-over.
struct StemWriter {
    std::shared_ptr<ZEV::HeadlockData> handOver;
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       handOver = data.headlockData;
                                   } };

    // Writes one stereo block; false when both slots still wait.
    bool write(const float* left, const float* right, int numSamples)
    {
        return handOver != nullptr && handOver->write([=](ZEV::HeadlockData::StereoBuffer* slot) {
            std::memcpy(slot->left, left, sizeof(float) * static_cast<size_t>(numSamples));
            std::memcpy(slot->right, right, sizeof(float) * static_cast<size_t>(numSamples));
            slot->numSamples = numSamples;
        });
    }
    bool write(const std::vector<float>& both) { return write(both.data(), both.data(), static_cast<int>(both.size())); }
};

// A 1 kHz sine of the given amplitude, starting at frame `start`.
inline std::vector<float> sine(double amplitude, int numFrames, int rate, long start = 0)
{
    std::vector<float> v(static_cast<size_t>(numFrames));
    for (int i = 0; i < numFrames; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * kPi * 1000.0 * double(start + i) / rate));
    return v;
}

// Fills channel 0 (W) with a tone and the other channels with silence.
inline void fillW(juce::AudioBuffer<float>& buffer, const std::vector<float>& w)
{
    buffer.clear();
    buffer.copyFrom(0, 0, w.data(), static_cast<int>(w.size()));
}

inline bool isMinusInfinity(float value) { return std::isinf(value) && value < 0.0f; }

// Sets a layout of n in and n out channels (the processor must accept it).
inline bool setChannels(MixLoudness& processor, const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    return processor.setBusesLayout(layout);
}

} // namespace MixlumeTest

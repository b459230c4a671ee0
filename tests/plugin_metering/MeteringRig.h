#pragma once
// Mixlume's metering registered with the real shell as the processor
// registers it: the shell callback reconfigures it with the channel counts
// the rig is set to.
#include "mix-loudness/LoudnessMetering.h"

#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace MeteringTest {

using ZEV::Audio::LoudnessMetering;

struct MeteringRig {
    LoudnessMetering metering;
    std::atomic<int> inputs { 16 };
    std::atomic<int> outputs { 16 };
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       const int ins = inputs.load();
                                       metering.reconfigure(std::move(data), { ins, outputs.load(), ins });
                                   } };

    void setChannels(int ins, int outs)
    {
        inputs.store(ins);
        outputs.store(outs);
    }
};

// numChannels planar channels of numFrames samples each.
struct Block {
    std::vector<std::vector<float>> samples;
    std::vector<const float*> pointers;

    Block(int numChannels, int numFrames)
        : samples(static_cast<size_t>(numChannels), std::vector<float>(static_cast<size_t>(numFrames), 0.0f))
    {
        for (auto& channel : samples)
            pointers.push_back(channel.data());
    }
    int numChannels() const { return static_cast<int>(samples.size()); }
    int numFrames() const { return samples.empty() ? 0 : static_cast<int>(samples[0].size()); }
    // A 1 kHz tone of this amplitude on channel 0 (W).
    void tone(double amplitude, int rate)
    {
        for (size_t i = 0; i < samples[0].size(); ++i)
            samples[0][i] = static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * 1000.0 * double(i) / rate));
    }
    void process(LoudnessMetering& metering) const
    {
        metering.process(pointers.data(), numChannels(), numFrames(), false);
    }
};

} // namespace MeteringTest

// Mixlume's cost per host block: 512 frames at 48 kHz of a 16-channel
// ambisonic mix, with a head-locked stereo block handed over before each
// block as Duolume does.
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "mix-loudness/LoudnessMetering.h"

#include "shell/PluginShellClient.h"
#include "shell/ZEV_HeadlockData.h"
#include "shell/ZEV_PluginShell.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kChannels = 16;

void MixlumeBlock(benchmark::State& state)
{
    ZEV::Audio::LoudnessMetering metering;
    std::shared_ptr<ZEV::HeadlockData> handOver;
    ZEV::PluginShellClient client(ZEV::PluginShell::get(), [&](ZEV::PluginShellClient::Data&& data) {
        handOver = data.headlockData;
        metering.reconfigure(std::move(data), { kChannels, kChannels, kChannels });
    });
    (void)client.initialise(float(kRate), kBlock);

    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<std::vector<float>> mix(kChannels, std::vector<float>(kBlock));
    std::vector<const float*> channels;
    for (auto& channel : mix) {
        for (auto& sample : channel)
            sample = noise(random);
        channels.push_back(channel.data());
    }
    std::vector<float> stem(kBlock);
    for (auto& sample : stem)
        sample = noise(random);
    const float* stemData = stem.data();

    for (auto _ : state) {
        (void)handOver->write([stemData](ZEV::HeadlockData::StereoBuffer* slot) {
            std::copy(stemData, stemData + kBlock, slot->left);
            std::copy(stemData, stemData + kBlock, slot->right);
            slot->numSamples = kBlock;
        });
        metering.process(channels.data(), kChannels, kBlock, false);
    }
}
// The time column is the cost of one block in microseconds.
BENCHMARK(MixlumeBlock)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
#endif

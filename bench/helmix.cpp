// Helmix's cost per host block: 512 frames at 48 kHz of a third-order mix,
// with the room update, rotation, focus, the 42-direction analysis and the
// binaural decoding.
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "control/ControlAudio.h"

#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kChannels = 16;

void HelmixBlock(benchmark::State& state)
{
    ZEV::PluginShellClient table(ZEV::PluginShell::get());
    ZEV::Audio::ControlAudio audio(table);
    ZEV::PluginShellClient client(ZEV::PluginShell::get(), [&](ZEV::PluginShellClient::Data&& data) {
        audio.coreUpdated(std::move(data), ZEV::Audio::RoomSettings {});
    });
    (void)client.initialise(float(kRate), kBlock);
    ZEV::Audio::ControlAudio::Preparation preparation;
    preparation.totalInputs = kChannels;
    preparation.totalOutputs = kChannels;
    preparation.sampleRate = kRate;
    preparation.maximumBlockSize = kBlock;
    preparation.order = ZEV::Audio::ControlAudio::Order::Third;
    (void)audio.prepare(preparation, ZEV::Audio::FocusSettings {});

    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<std::vector<float>> source(kChannels, std::vector<float>(kBlock));
    for (auto& channel : source)
        for (auto& sample : channel)
            sample = noise(random);
    std::vector<std::vector<float>> mix(source);
    std::vector<float*> channels;
    for (auto& channel : mix)
        channels.push_back(channel.data());
    ZEV::Audio::BlockSettings settings;
    settings.focus.enabled = state.range(0) != 0;
    settings.focus.levelDb = -12.0f;

    for (auto _ : state) {
        // The block is decoded in place: each one starts from the same noise
        // (copying it costs about 1 % of the block).
        for (int c = 0; c < kChannels; ++c)
            std::copy(source[size_t(c)].begin(), source[size_t(c)].end(), mix[size_t(c)].begin());
        audio.process(channels.data(), kChannels, kBlock, settings);
    }
}
// The time column is the cost of one block in microseconds; argument 1: mix focus on.
BENCHMARK(HelmixBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
#endif

// Formshift's cost per host block: 512 frames at 48 kHz of third-order ambiX
// in, turned by all three angles, out as binaural or as third order.
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "converter/FormatConversion.h"

#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <random>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kChannels = 16;

void FormshiftBlock(benchmark::State& state, int outputType)
{
    ZEV::Audio::FormatConversion conversion;
    ZEV::PluginShellClient client(ZEV::PluginShell::get(), [&](ZEV::PluginShellClient::Data&& data) {
        conversion.update(std::move(data));
    });
    (void)client.initialise(float(kRate), kBlock);
    ZEV::Audio::FormatConversion::Layout layout;
    layout.totalInputs = kChannels;
    layout.totalOutputs = kChannels;
    ZEV::Audio::FormatConversion::Controls controls;
    controls.yawDegrees = 30.0;
    controls.pitchDegrees = -10.0;
    controls.rollDegrees = 5.0;
    if (conversion.prepare(layout, controls).error != ZEV::CoreError::Success) {
        state.SkipWithError("preparation failed");
        return;
    }
    conversion.setOutputType(outputType);

    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<std::vector<float>> source(kChannels, std::vector<float>(kBlock));
    for (auto& channel : source)
        for (auto& sample : channel)
            sample = noise(random);
    std::vector<std::vector<float>> block = source;
    std::vector<float*> channels;
    for (auto& channel : block)
        channels.push_back(channel.data());

    for (auto _ : state) {
        state.PauseTiming();
        block = source; // the host's fresh input
        state.ResumeTiming();
        conversion.process(channels.data(), kChannels, kBlock, kChannels, kChannels, controls);
        benchmark::DoNotOptimize(block[0][0]);
    }
}
// The time column is the cost of one block in microseconds.
BENCHMARK_CAPTURE(FormshiftBlock, third_order_to_binaural, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(FormshiftBlock, third_order_to_third_order, 7)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
#endif

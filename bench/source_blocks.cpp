// Per-source rendering blocks: time per sample at 512 frames.
#include "engine/spatial/Zv_AmbiPanner.h"
#include "engine/core/Zv_VmDSP.h"
#include "engine/spatial/Zv_DirectionalFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kFrames = 512;

void perSample(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

// Third-order encoding with a new direction every block, so every channel ramps.
void BM_AmbiPannerThirdOrder(benchmark::State& state)
{
    ZEV::AmbiPanner panner(48000.0f, kFrames, false, ZEV::AmbisonicsFormat::AmbiX3rd);
    ZEV::AudioBufferList in(kFrames, 1), out(kFrames, 16);
    for (int i = 0; i < kFrames; ++i)
        in.channels[0][i] = std::sin(0.01f * i);
    float azimuth = 0.0f;
    for (auto _ : state) {
        azimuth = azimuth > 179.0f ? -180.0f : azimuth + 1.0f;
        panner.setAziEle(azimuth, 10.0f);
        benchmark::DoNotOptimize(panner.process(in, out, kFrames, 0));
        benchmark::ClobberMemory();
    }
    perSample(state);
}
BENCHMARK(BM_AmbiPannerThirdOrder);

// Listener outside the cone at 96 kHz: gain ramp and both shelves; the
// direction changes every block, so the shelves are redesigned each time.
void BM_DirectionalFilter(benchmark::State& state)
{
    ZEV::VmDSP flushDenormals;
    ZEV::DirectionalFilter filter(96000.0f);
    filter.enableFilter(true);
    std::vector<float> source(kFrames), block(kFrames);
    for (int i = 0; i < kFrames; ++i)
        source[i] = std::sin(0.01f * i);
    ZEV::DirectionalFilterParams params;
    float angle = 100.0f;
    for (auto _ : state) {
        angle = angle > 170.0f ? 100.0f : angle + 1.0f;
        params.toListener = { std::sin(angle * 0.017453292f), 0.0f, std::cos(angle * 0.017453292f) };
        filter.setFilterParams(params);
        filter.process(source.data(), block.data(), kFrames);
        benchmark::ClobberMemory();
    }
    perSample(state);
}
BENCHMARK(BM_DirectionalFilter);

} // namespace

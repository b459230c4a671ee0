// Binaural renderer: time per frame for 512-frame blocks, with every channel
// carrying noise and with all but W silent (the silence gate skips the rest).
#include "engine/core/Zv_AmbiBinauralRendererImpl.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kFrames = 512;

void renderBlocks(benchmark::State& state, float rate, ZEV::AmbisonicsFormat format, bool allActive)
{
    int const channels = format == ZEV::AmbisonicsFormat::AmbiX3rd ? 16 : 9;
    ZEV::AmbiBinauralRendererImpl renderer(rate, kFrames, format);
    ZEV::AudioBufferList in(kFrames, channels), out(kFrames, 2);
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (int c = 0; c < (allActive ? channels : 1); ++c)
        for (int j = 0; j < kFrames; ++j)
            in.channels[c][j] = dist(gen);
    for (int warm = 0; warm < 100; ++warm) // past the first filter length of silence
        renderer.process(in, out, kFrames);
    for (auto _ : state) {
        renderer.process(in, out, kFrames);
        benchmark::DoNotOptimize(out.channels[0][0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    // time / (frames * 1e-9): nanoseconds per frame
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * kFrames * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SecondOrder48k(benchmark::State& s) { renderBlocks(s, 48000.0f, ZEV::AmbisonicsFormat::AmbiX2nd, s.range(0) != 0); }
void BM_ThirdOrder48k(benchmark::State& s) { renderBlocks(s, 48000.0f, ZEV::AmbisonicsFormat::AmbiX3rd, s.range(0) != 0); }
void BM_ThirdOrder192k(benchmark::State& s) { renderBlocks(s, 192000.0f, ZEV::AmbisonicsFormat::AmbiX3rd, s.range(0) != 0); }

// Argument: 1 all channels active, 0 only W active.
BENCHMARK(BM_SecondOrder48k)->Arg(1)->Arg(0);
BENCHMARK(BM_ThirdOrder48k)->Arg(1)->Arg(0);
BENCHMARK(BM_ThirdOrder192k)->Arg(1)->Arg(0);

} // namespace

// Meters: time per frame at 48 kHz, with libebur128 on the same signal for scale.
#include "engine/core/Zv_AmbiMeterImpl.h"
#include "engine/core/Zv_LUFSMeter.h"
#include "engine/core/Zv_PeakMeter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

// The fixed seed gives the same signal on every run, so timings compare like with like. 0.1 is the
// standard deviation, not a peak.
std::vector<float> noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> dist(0.0f, 0.1f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// One item is one frame across all channels: 1000 iterations count as 512000 items. Called after
// the timed loop, when iterations() holds the final count.
void perFrame(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * kBlock); }

void BM_MixMeter16Plus2(benchmark::State& state)
{
    ZEV::AmbiMeterImpl meter(kRate, kBlock, ZEV::AmbisonicsFormat::AmbiX3rd);
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    for (int c = 0; c < 16; ++c) {
        channels.push_back(noise(kBlock, unsigned(c)));
        // The pointer stays good while channels grows: moving an inner vector keeps its heap
        // buffer, so only the small vector object changes place.
        pointers.push_back(channels.back().data());
    }
    auto stem = noise(kBlock, 99);
    // Both sides point at the same samples, so the stereo pair costs memory for one channel but is
    // still metered as two.
    float* pair[2] = { stem.data(), stem.data() };
    ZEV::AudioBufferList mix(pointers.data(), kBlock, 16), stereo(pair, kBlock, 2);
    for (auto _ : state) {
        // The pair is handed over before the mix it belongs to, and both calls count towards the
        // time per iteration.
        meter.copyInHeadlockedBuffer(stereo, kBlock);
        meter.process(mix, kBlock);
    }
    perFrame(state);
}
BENCHMARK(BM_MixMeter16Plus2);

void BM_LoudnessMeter(benchmark::State& state)
{
    ZEV::LUFSMeter meter(kRate, kBlock, "", false);
    auto const x = noise(kBlock, 1);
    float unused;
    for (auto _ : state)
        meter.process(x.data(), kBlock, unused);
    perFrame(state);
}
BENCHMARK(BM_LoudnessMeter);

void BM_PeakMeter(benchmark::State& state)
{
    ZEV::PeakMeter meter(kRate, kBlock);
    auto const x = noise(kBlock, 2);
    for (auto _ : state)
        meter.process(x.data(), kBlock);
    perFrame(state);
}
BENCHMARK(BM_PeakMeter);

// libebur128, one channel, momentary + short-term + integrated + true peak.
void BM_Libebur128OneChannel(benchmark::State& state)
{
    ebur128_state* st = ebur128_init(1, kRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    auto const x = noise(kBlock, 3);
    for (auto _ : state)
        ebur128_add_frames_float(st, x.data(), kBlock);
    // The library takes the address of the pointer, frees the state and sets the pointer to null.
    ebur128_destroy(&st);
    perFrame(state);
}
BENCHMARK(BM_Libebur128OneChannel);

} // namespace

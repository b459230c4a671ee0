// Cost per sample of the source chain's recursive blocks at 512-frame blocks.
// The "per_sample" counter reads in seconds per sample.
#include "engine/core/Zv_Biquad.h"
#include "engine/core/Zv_CbDoppler.h"
#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_Lowpass1.h"
#include "engine/core/Zv_SmoothIIR.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kBlock = 512;
constexpr float kRate = 48000.0f;

// The generator is seeded with a constant, so every call returns the same samples and all the
// benchmarks here filter identical input.
std::vector<float> noiseBlock()
{
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(kBlock);
    for (float& x : v)
        x = dist(gen);
    return v;
}

// The flags multiply kBlock by the iteration count, divide by the time and invert the result. 1000
// iterations in 5.12 ms are 512000 samples, which gives 1e-8 s, or 10 ns per sample. The value
// holds only if each iteration processes exactly kBlock samples.
void perSample(benchmark::State& state)
{
    state.counters["per_sample"] = benchmark::Counter(
        kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Coefficients change every block, so a glide is always running.
void SmoothIIRGliding(benchmark::State& state)
{
    ZEV::DSP::SmoothIIR filter(96, 4800, 0.6f);
    std::vector<float> const input = noiseBlock();
    std::vector<float> buffer(kBlock);
    int k = 0;
    for (auto _ : state) {
        // k is raised before the test, so the first block gets 0.9, the second 0.7, and no two
        // neighbouring blocks share a target.
        float const b0 = (++k & 1) ? 0.9f : 0.7f;
        filter.setCoeffs(1.0f, -0.5f, b0, 0.2f);
        // The filter overwrites its buffer, so the noise is restored each time; otherwise the
        // filter would run on its own output. The sizes match, so the copy does not allocate, but
        // its cost is part of the measured time.
        buffer = input;
        filter.process(buffer.data(), kBlock);
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state);
}
BENCHMARK(SmoothIIRGliding);

// The cut changes every block, so the coefficient glides over every block.
void Lowpass1Gliding(benchmark::State& state)
{
    ZEV::DSP::Lowpass1 filter(kRate, 5.0f);
    std::vector<float> const input = noiseBlock();
    std::vector<float> buffer(kBlock);
    int k = 0;
    for (auto _ : state) {
        buffer = input;
        filter.process(buffer.data(), kBlock, 1.0f / kBlock, (++k & 1) ? 0.3f : 0.6f);
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state);
}
BENCHMARK(Lowpass1Gliding);

void BiquadHighShelf(benchmark::State& state)
{
    ZEV::Biquad filter(kRate, ZEV::Biquad::BiquadType::HighShelf);
    filter.setFilterParams(4000.0f, 0.7071f, -6.0f);
    std::vector<float> const input = noiseBlock();
    std::vector<float> buffer(kBlock);
    for (auto _ : state) {
        buffer = input;
        // Input and output are the same buffer here, so this measures in-place filtering.
        filter.process(buffer.data(), buffer.data(), kBlock);
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state);
}
BENCHMARK(BiquadHighShelf);

// The source moves every block, so the delay glides on every sample group.
void CbDopplerGliding(benchmark::State& state)
{
    ZEV::DSP::CircularBuffer ring(500.0f, kRate, kBlock);
    ZEV::DSP::CbDoppler doppler(ring, kRate);
    doppler.setDopplerLevel(0.1f);
    std::vector<float> const input = noiseBlock();
    std::vector<float> out(kBlock);
    // Four untimed blocks put 2048 samples into the ring and run the Doppler at distance 3 before
    // timing starts. The order is the same as in the timed loop: write, set the distance, then
    // read.
    for (int b = 0; b < 4; ++b) {
        ring.write(input.data(), kBlock);
        doppler.updateDoppler(3.0f, kBlock, 1.0f / 340.0f);
        doppler.process(out.data(), kBlock);
    }
    int k = 0;
    for (auto _ : state) {
        ring.write(input.data(), kBlock);
        doppler.updateDoppler((++k & 1) ? 20.0f : 2.0f, kBlock, 1.0f / 340.0f);
        doppler.process(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(state);
}
BENCHMARK(CbDopplerGliding);

} // namespace

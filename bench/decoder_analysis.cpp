// Decoder and analysis cost per frame on the 42-vertex grid (second and
// third order), for blocks equal to the buffer size and for 512-frame
// blocks in a 4096-frame buffer (the shell's minimum block size).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Zv_AmbiAnalysisImpl.h"
#include "engine/core/Zv_AmbiDecoderImpl.h"

using namespace ZEV;

namespace {

// Times the decoder and the power analysis on the 42-vertex grid, both fed a fixed sine signal
// that is written once before timing. One shared list of shapes sets the harmonics, block and
// buffer size of each run. Buffers are allocated at the buffer size, while the block length is
// passed with each call. The result is reported per frame, so runs with different block lengths
// can be compared.
void fillNoise(AudioBufferList& in)
{
    for (int c = 0; c < in.numChannels; ++c)
        for (int i = 0; i < in.numFrames; ++i)
            in.channels[c][i] = float(std::sin(0.01 * (i + 1) * (c + 1)));
}

// 16 harmonics are third order, (3 + 1)^2; every other count is taken as second order, which has
// 9.
AmbisonicsFormat formatOf(int channels) { return channels == 16 ? AmbisonicsFormat::AmbiX3rd : AmbisonicsFormat::AmbiX2nd; }

void setCounters(benchmark::State& state, int block)
{
    // The rate is block * iterations / time, and kInvert turns it into seconds per frame: a
    // 512-frame block in 51.2 us gives 100 ns.
    state.counters["per_frame"] = benchmark::Counter(double(block), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: harmonics, block, buffer size.
void BM_Decoder(benchmark::State& state)
{
    int const channels = int(state.range(0)), block = int(state.range(1)), bufferSize = int(state.range(2));
    AmbiDecoderImpl decoder(formatOf(channels), SpeakerConfiguration::Icosahedron42, bufferSize);
    AudioBufferList in(bufferSize, channels), out(bufferSize, 42);
    fillNoise(in);
    for (auto _ : state) {
        decoder.processAndSum(in, out, channels, block);
        benchmark::DoNotOptimize(out.channels[0][0]);
    }
    setCounters(state, block);
}

void BM_Analysis(benchmark::State& state)
{
    int const channels = int(state.range(0)), block = int(state.range(1)), bufferSize = int(state.range(2));
    AmbiAnalysisImpl analysis(48000, bufferSize, formatOf(channels), SpeakerConfiguration::Icosahedron42);
    AudioBufferList in(bufferSize, channels);
    fillNoise(in);
    float values[42];
    for (auto _ : state) {
        analysis.process(in, block);
        // Reading the values out is part of the measured time.
        analysis.getVertexPowerValues(values);
        benchmark::DoNotOptimize(values[0]);
    }
    setCounters(state, block);
}

// Keep block no larger than buffer: the audio buffers hold only that many frames.
void shapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "harmonics", "block", "buffer" });
    for (int channels : { 9, 16 }) {
        b->Args({ channels, 64, 64 });
        b->Args({ channels, 512, 512 });
        b->Args({ channels, 512, 4096 });
    }
}

} // namespace

BENCHMARK(BM_Decoder)->Apply(shapes);
BENCHMARK(BM_Analysis)->Apply(shapes);

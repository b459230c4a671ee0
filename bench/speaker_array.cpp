// Virtual speaker array: time per 512-frame block at 48 kHz.
#include "engine/spatial/Zv_SharedDataImpl.h"
#include "engine/spatial/Zv_SpeakerArrayImpl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kFrames = 512;

// Shared body of the three benchmarks. The array and its input are built outside the timed loop,
// so only the head updates, if asked for, and processSpeakers are measured.
void renderBlocks(benchmark::State& state, ZEV::PannerType type, ZEV::SpeakerConfiguration configuration,
    bool moveHead)
{
    // Static, so the tables are built on the first call only and serve all later runs; they also
    // outlive each array that is given their address.
    static ZEV::SharedDataImpl tables(kRate, ZEV::SharedData::HrtfType::All);
    ZEV::SpeakerArrayImpl array(kRate, kFrames, 1.0f, &tables, configuration, type, false, true);
    int const speakers = array.getNumOfSpeakers();
    ZEV::AudioBufferList in(kFrames, speakers), out(kFrames, 2);
    // Each speaker gets its own frequency, from 0.01 radians per sample on channel 0 up to 1.62 on
    // channel 161, still below pi.
    for (int s = 0; s < speakers; ++s)
        for (int i = 0; i < kFrames; ++i)
            in.channels[s][i] = 0.1f * std::sin(0.01f * float(i * (s + 1)));
    float t = 0.0f;
    for (auto _ : state) {
        if (moveHead) {
            // The head circles at radius 0.3 in steps of 0.01 radians, about 0.003 per block. The
            // position is set before the block that has to use it.
            t += 0.01f;
            array.updateListenerHeadPosition({ 0.3f * std::sin(t), 0.0f, 0.3f * std::cos(t) });
        }
        array.processSpeakers(in, out, kFrames);
        benchmark::ClobberMemory();
    }
    // Items are frames, not frames times speakers, so the item rate divided by 48000 tells how
    // many times faster than real time the array runs.
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_SpeakerArray162HighQuality(benchmark::State& state)
{
    renderBlocks(state, ZEV::PannerType::HrtfHq, ZEV::SpeakerConfiguration::Icosahedron162, false);
}
BENCHMARK(BM_SpeakerArray162HighQuality)->Unit(benchmark::kMillisecond);

// A new head position every block: every panner's filters and the pinna taps change.
void BM_SpeakerArray162HighQualityMovingHead(benchmark::State& state)
{
    renderBlocks(state, ZEV::PannerType::HrtfHq, ZEV::SpeakerConfiguration::Icosahedron162, true);
}
BENCHMARK(BM_SpeakerArray162HighQualityMovingHead)->Unit(benchmark::kMillisecond);

void BM_SpeakerArray18Standard(benchmark::State& state)
{
    renderBlocks(state, ZEV::PannerType::HrtfStandard, ZEV::SpeakerConfiguration::Layout18, false);
}
BENCHMARK(BM_SpeakerArray18Standard)->Unit(benchmark::kMillisecond);

} // namespace

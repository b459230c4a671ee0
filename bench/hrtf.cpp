// Binaural panners: time per 512-frame block (the Time column) at 48 kHz with a new direction
// every block. HRTF tables: generation time per table, with its size.
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/spatial/Zv_ApproxPanner.h"
#include "engine/spatial/Zv_HrtfHqPanner.h"
#include "engine/spatial/Zv_HrtfHqTable.h"
#include "engine/spatial/Zv_HrtfStandardPanner.h"
#include "engine/spatial/Zv_HrtfStandardTable.h"
#include "engine/spatial/Zv_SharedDataImpl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Times the three binaural panners with a moving source, and the generation of the HRTF tables.
// The panner runs share one loop and differ only in the function that makes the panner; the
// standard and HQ ones read the same 48 kHz tables, which are built on first use and kept. The
// table runs build everything anew in each iteration, at the sample rate given as the argument.
constexpr int kFrames = 512;
constexpr float kRate = 48000.0f;

// The first call generates the tables, which is slow. The panner runs make that call while
// creating their panner, before the timing loop, so it stays out of their figures.
ZEV::SharedDataImpl& tablesAt48k()
{
    static ZEV::SharedDataImpl data(kRate, ZEV::SharedData::HrtfType::All);
    return data;
}

// No item count is set, so the reported time is that of a whole block, including the setAziEle
// call.
template <typename MakePanner> void runPanner(benchmark::State& state, MakePanner make)
{
    std::unique_ptr<ZEV::Panner> panner = make();
    ZEV::AudioBufferList in(kFrames, 1), out(kFrames, 2);
    for (int i = 0; i < kFrames; ++i)
        in.channels[0][i] = std::sin(0.01f * i);
    float azimuth = 0.0f;
    for (auto _ : state) {
        // Steps one degree per block and wraps after 180: 179, 180, -180, -179. The angle stays
        // within -180 to 180 however many iterations run.
        azimuth = azimuth > 179.0f ? -180.0f : azimuth + 1.0f;
        panner->setAziEle(azimuth, 10.0f);
        benchmark::DoNotOptimize(panner->process(in, out, kFrames, 0));
        // Makes the compiler treat the samples in out as read, so their writes cannot be dropped.
        benchmark::ClobberMemory();
    }
}

void BM_ApproxPanner(benchmark::State& state)
{
    runPanner(state, [] { return std::unique_ptr<ZEV::Panner>(new ZEV::ApproxPanner(kRate, kFrames, false, true)); });
}
BENCHMARK(BM_ApproxPanner);

void BM_HrtfStandardPanner(benchmark::State& state)
{
    runPanner(state, [] {
        return std::unique_ptr<ZEV::Panner>(new ZEV::HrtfStandardPanner(kRate, kFrames, &tablesAt48k(), false, true));
    });
}
BENCHMARK(BM_HrtfStandardPanner);

void BM_HrtfHqPanner(benchmark::State& state)
{
    runPanner(state, [] {
        return std::unique_ptr<ZEV::Panner>(new ZEV::HrtfHqPanner(kRate, kFrames, &tablesAt48k(), false, true));
    });
}
BENCHMARK(BM_HrtfHqPanner);

template <typename Table> void generateTable(benchmark::State& state)
{
    float const rate = float(state.range(0));
    double bytes = 0.0;
    for (auto _ : state) {
        // A new table each time, so its construction and destruction are timed along with
        // generate.
        Table table;
        table.generate(rate);
        bytes = double(table.coefficients->size) * sizeof(float);
        benchmark::DoNotOptimize(table.coefficients->get());
    }
    // Size of the last table made, in units of 1024 * 1024 bytes: 262144 floats of 4 bytes give 1.
    state.counters["MB"] = bytes / (1024.0 * 1024.0);
}

void BM_GenerateStandardTable(benchmark::State& state) { generateTable<ZEV::HrtfStandardTable>(state); }
BENCHMARK(BM_GenerateStandardTable)->Arg(8000)->Arg(48000)->Arg(192000)->Arg(384000)->Unit(benchmark::kMillisecond);

void BM_GenerateHqTable(benchmark::State& state) { generateTable<ZEV::HrtfHqTable>(state); }
BENCHMARK(BM_GenerateHqTable)->Arg(8000)->Arg(48000)->Arg(192000)->Arg(384000)->Unit(benchmark::kMillisecond);

// Everything a shared-data object of type All generates (four tables).
void BM_SharedDataAll(benchmark::State& state)
{
    float const rate = float(state.range(0));
    for (auto _ : state) {
        // The constructor does the generating, so building the object is the measured work.
        ZEV::SharedDataImpl data(rate, ZEV::SharedData::HrtfType::All);
        benchmark::DoNotOptimize(data.anyHrtfGenerated());
    }
}
BENCHMARK(BM_SharedDataAll)->Arg(48000)->Arg(192000)->Arg(384000)->Unit(benchmark::kMillisecond);

} // namespace

// Vector kernels and FIR filters: time per sample at typical block sizes.
#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_Fir.h"
#include "engine/core/Zv_VmDSP.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the vector kernels and FIR filters on 512-sample blocks, with plain scalar loops as a
// baseline for the two multiply kernels. Where a benchmark takes a width, 8 picks the AVX path, 4
// the SSE path and 1 the scalar loop. The width is checked against the CPU before a kernel table
// or filter is set up, and the processed samples are counted after the loop.
constexpr unsigned long kFrames = 512;

// Every width other than 8 gets the SSE table, so callers handle width 1 themselves before coming
// here.
ZEV::VmDSP table(int width)
{
    ZEV::VmDSP dsp;
    if (width == 8)
        ZEV::dspInitAVX(&dsp);
    else
        ZEV::dspInitSSE(&dsp);
    return dsp;
}

// On false the run is already marked as skipped and the caller has to return before its loop, or
// 8-wide code could run on a CPU without it. Other widths pass unchecked.
bool widthAvailable(benchmark::State& state, int width)
{
    if (width == 8 && !ZEV::CPU::can_use_intel_core_4th_gen_features()) {
        state.SkipWithError("no 8-wide feature set");
        return false;
    }
    return true;
}

// Call it after the timing loop, when the iteration count is final: 1000 blocks of 512 frames
// count as 512000 items.
void perSample(benchmark::State& state, unsigned long frames)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames));
}

void BM_MultiplyInputAndAdd(benchmark::State& state)
{
    int const width = int(state.range(0));
    std::vector<float> in(kFrames, 0.5f), add(kFrames, 0.25f), out(kFrames);
    if (width == 1) {
        for (auto _ : state) {
            for (unsigned long i = 0; i < kFrames; ++i)
                out[i] = 0.7f * in[i] + add[i];
            benchmark::DoNotOptimize(out.data());
        }
    } else {
        if (!widthAvailable(state, width))
            return;
        ZEV::VmDSP const dsp = table(width);
        for (auto _ : state) {
            dsp.multiplyInputAndAdd(in.data(), 0.7f, add.data(), out.data(), kFrames);
            benchmark::DoNotOptimize(out.data());
        }
    }
    perSample(state, kFrames);
}
BENCHMARK(BM_MultiplyInputAndAdd)->Arg(8)->Arg(4)->Arg(1);

void BM_Multiply(benchmark::State& state)
{
    int const width = int(state.range(0));
    std::vector<float> a(kFrames, 0.5f), b(kFrames, 0.25f), out(kFrames);
    if (width == 1) {
        for (auto _ : state) {
            for (unsigned long i = 0; i < kFrames; ++i)
                out[i] = a[i] * b[i];
            benchmark::DoNotOptimize(out.data());
        }
    } else {
        if (!widthAvailable(state, width))
            return;
        ZEV::VmDSP const dsp = table(width);
        for (auto _ : state) {
            dsp.multiply(a.data(), b.data(), out.data(), kFrames);
            benchmark::DoNotOptimize(out.data());
        }
    }
    perSample(state, kFrames);
}
BENCHMARK(BM_Multiply)->Arg(8)->Arg(4)->Arg(1);

void BM_IsBufferSilent(benchmark::State& state)
{
    // No width argument here: the table is used as constructed, without either init call.
    ZEV::VmDSP const dsp;
    std::vector<float> in(kFrames, 1e-6f);
    for (auto _ : state)
        benchmark::DoNotOptimize(dsp.isBufferSilent(in.data(), kFrames));
    perSample(state, kFrames);
}
BENCHMARK(BM_IsBufferSilent);

void BM_Fir(benchmark::State& state)
{
    int const width = int(state.range(0));
    unsigned long const taps = static_cast<unsigned long>(state.range(1));
    if (!widthAvailable(state, width))
        return;
    std::vector<float> h(taps, 0.01f), in(kFrames, 0.5f), out(kFrames);
    ZEV::FIR fir(h.data(), taps);
    fir.useAvx = width == 8;
    for (auto _ : state) {
        fir.process(in.data(), out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(state, kFrames);
}
// Six runs: both widths with each of the three filter lengths.
BENCHMARK(BM_Fir)->ArgsProduct({ { 8, 4 }, { 41, 185, 760 } });

// Unlike FIR above, this filter is built from the tap count alone and gets its coefficients with
// each process call.
void BM_SimdFir(benchmark::State& state)
{
    int const taps = int(state.range(0));
    std::vector<float> h(std::size_t(taps), 0.01f), buffer(kFrames, 0.5f);
    ZEV::SIMD::Fir fir(taps);
    for (auto _ : state) {
        fir.process(buffer.data(), buffer.data(), int(kFrames), h.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    perSample(state, kFrames);
}
BENCHMARK(BM_SimdFir)->Arg(41)->Arg(185);

} // namespace

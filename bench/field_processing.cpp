// Ambisonic field processing: transformation, rotator and converter costs
// at the block sizes the plug-ins use.
#include "engine/core/Zv_AmbiConverterImpl.h"
#include "engine/core/Zv_AmbiRotatorImpl.h"
#include "engine/core/Zv_AmbiTransformationImpl.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Times three Ambisonic stages on 512-frame blocks: the transformation, the rotator and the format
// converter. Formats arrive as plain numbers in the benchmark arguments, are cast to the engine's
// enum and decide the channel counts of the buffers. The input is filled once before timing, and
// turn supplies a new orientation per step where a run needs a moving rotation. Runs that process
// audio report nanoseconds per frame.
constexpr int kFrames = 512;

// The cast checks nothing, so the numbers in the argument lists below must be kept in step with
// the enum.
ZEV::AmbisonicsFormat F(int f) { return static_cast<ZEV::AmbisonicsFormat>(f); }

void fill(ZEV::AudioBufferList& list)
{
    for (int c = 0; c < list.numChannels; ++c)
        for (int i = 0; i < list.numFrames; ++i)
            list.channels[c][i] = std::sin(0.01f * float(i * (c + 1)));
}

// A slowly turning orientation, different on every call.
ZEV::ZvQuat turn(int step)
{
    float const a = 0.001f * float(step), b = 0.0007f * float(step);
    ZEV::ZvQuat q { std::sin(b) * 0.3f, std::sin(a), 0.1f * std::cos(b), std::cos(a) };
    // y and w start as sin(a) and cos(a), so their squares sum to 1 and n is at least 1: the
    // division is never by zero, and the result is a unit quaternion.
    float const n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return { q.x / n, q.y / n, q.z / n, q.w / n };
}

void perFrame(benchmark::State& state)
{
    // The 1e-9 makes the inverted rate come out in nanoseconds: a block that takes 5.12 us gives
    // 5.12e-6 / (512 * 1e-9) = 10.
    state.counters["ns_per_frame"] = benchmark::Counter(double(kFrames) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// range(0): format (5: 9 x 9, 7: 16 x 16); range(1): 1 when the rotation
// changes every block (matrix rebuilt and ramped), 0 for a steady matrix.
void BM_TransformationProcess(benchmark::State& state)
{
    ZEV::AmbisonicsFormat const format = F(int(state.range(0)));
    bool const moving = state.range(1) != 0;
    int const channels = ZEV::AMBI::getNumChannels(format);
    ZEV::AmbiTransformationImpl t(format, format, 48000.0f, kFrames);
    ZEV::AudioBufferList in(kFrames, channels), out(kFrames, channels);
    fill(in);
    t.setRotation(turn(1), false);
    t.setFocusAziEle(30.0f, 10.0f, -12.0f, 90.0f, true);
    int step = 0;
    for (auto _ : state) {
        // Making the quaternion and setting it count towards the moving runs' time, so the gap to
        // the steady runs is the whole cost of a changing rotation.
        if (moving)
            t.setRotation(turn(++step), true);
        t.process(out, in, kFrames);
        benchmark::DoNotOptimize(out.channels[0][0]);
    }
    perFrame(state);
}
BENCHMARK(BM_TransformationProcess)->ArgsProduct({ { 5, 7 }, { 0, 1 } });

// No audio is processed here, so the plain time per call is the result and no per-frame counter is
// set.
void BM_RotatorSetRotation(benchmark::State& state)
{
    ZEV::AmbiRotatorImpl rotator(kFrames, F(int(state.range(0))));
    int step = 0;
    for (auto _ : state) {
        rotator.setRotation(turn(++step));
        benchmark::DoNotOptimize(rotator.getFullRotationMatrix()[0]);
    }
}
BENCHMARK(BM_RotatorSetRotation)->Arg(5)->Arg(7)->Unit(benchmark::kMicrosecond);

void BM_RotatorProcess(benchmark::State& state)
{
    ZEV::AmbisonicsFormat const format = F(int(state.range(0)));
    int const channels = ZEV::AMBI::getNumChannels(format);
    ZEV::AmbiRotatorImpl rotator(kFrames, format);
    ZEV::AudioBufferList in(kFrames, channels), out(kFrames, channels);
    fill(in);
    int step = 0;
    for (auto _ : state) {
        // The rotation changes before every block, so the per-frame figure includes the matrix
        // update that BM_RotatorSetRotation measures alone.
        rotator.setRotation(turn(++step));
        rotator.processRotation(out, in, kFrames);
        benchmark::DoNotOptimize(out.channels[0][0]);
    }
    perFrame(state);
}
BENCHMARK(BM_RotatorProcess)->Arg(7)->Arg(1);

// range: input and output format.
void BM_ConverterProcess(benchmark::State& state)
{
    ZEV::AmbisonicsFormat const in = F(int(state.range(0))), out = F(int(state.range(1)));
    ZEV::AmbiConverterImpl converter(in, out, false);
    converter.setCrossOrderGain(-3.0f);
    // The two formats can differ in channel count, so each buffer is sized from its own format.
    ZEV::AudioBufferList a(kFrames, ZEV::AMBI::getNumChannels(in)), b(kFrames, ZEV::AMBI::getNumChannels(out));
    fill(a);
    for (auto _ : state) {
        // Input comes first here, while the transformation and rotator calls above take the output
        // first.
        converter.process(a, b, kFrames);
        benchmark::DoNotOptimize(b.channels[0][0]);
    }
    perFrame(state);
}
BENCHMARK(BM_ConverterProcess)->Args({ 1, 7 })->Args({ 7, 7 })->Args({ 3, 5 })->Args({ 7, 1 });

} // namespace

// The engine's hot paths measured against a peer or a floor in one process:
// ours and the other side run in alternation, block sets of each in turn,
// and the counters give medians over the repetitions.
//   dry source     one third-order source vs libspatialaudio's
//                  CAmbisonicEncoderDist (order 3) on the same blocks
//   live source    the same with Doppler, directivity and moving gains
//   session        8 x 7 sources in one room, every plug-in calling the
//                  room model's update each block as the plug-ins do, its
//                  30 ms clock following the audio: mean and 99th
//                  percentile block as a share of the 10.67 ms budget
//   binaural       the third-order renderer vs a direct-form convolution
//                  with the same taps (8-wide, four independent chains)
//   mix meter      16 + 2 channels vs libebur128 (M, S, I, true peak)
// Run e.g.: build/bench_peer_comparison --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <immintrin.h>
#include <spatialaudio/AmbisonicEncoderDist.h>
#include <spatialaudio/BFormat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Zv_AmbiMeterImpl.h"
#include "engine/core/Zv_AmbisonicImpulseResponse.h"
#include "engine/core/Zv_CpuFeatures.h"
#include "engine/spatial/ZEV_Core.h"
#include "engine/spatial/Zv_PhysicsImpl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr int kFrames = 512;
// 512 / 48000 s = 10.67 ms, the real time one block lasts. session divides its block times by this
// to get shares of one core.
constexpr double kBudgetSeconds = double(kFrames) / kRate;

// The same seed gives the same samples on each run, so both sides of a comparison see a repeatable
// signal. level is the standard deviation, not a limit: about a third of the samples exceed it in
// size.
std::vector<float> noise(std::size_t n, unsigned seed, float level = 0.1f)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> dist(0.0f, level);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// Takes its own copy, so sorting leaves the caller's order alone. Needs at least one value. An odd
// count gives the middle one, an even count the mean of the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::size_t const m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// The clock is read once before and once after the whole set, so its cost is spread over all the
// blocks. f keeps its state from call to call, so filters and positions run on across sets.
template <class F> double secondsFor(F&& f, int blocks)
{
    auto const start = Clock::now();
    for (int b = 0; b < blocks; ++b)
        f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median ns per frame of each side and the median of the per-repetition
// ratios ours / theirs, the two run in alternation.
template <class Ours, class Theirs>
void compare(benchmark::State& state, Ours&& ours, Theirs&& theirs, int repetitions = 61, int blocksPerSet = 40)
{
    // These calls are outside the timed sets, and both sides get the same number, so neither
    // starts colder than the other.
    for (int b = 0; b < 20; ++b) { // warm caches, finish fades
        ours();
        theirs();
    }
    std::vector<double> a, t, r;
    for (auto _ : state) {
        for (int k = 0; k < repetitions; ++k) {
            // The two sets of a repetition run back to back, so a slow change in clock speed or
            // machine load touches both and largely cancels in x / y.
            double const x = secondsFor(ours, blocksPerSet);
            double const y = secondsFor(theirs, blocksPerSet);
            a.push_back(x);
            t.push_back(y);
            r.push_back(x / y);
        }
    }
    // One set is 40 x 512 = 20480 frames by default, so a set of 1 ms comes out as about 48.8 ns
    // per frame.
    double const frames = double(blocksPerSet) * kFrames;
    state.counters["ours_ns_per_frame"] = median(a) / frames * 1e9;
    state.counters["peer_ns_per_frame"] = median(t) / frames * 1e9;
    // This need not equal the quotient of the two counters above. With ours 1, 2, 3 and the peer
    // 2, 2, 6 the medians give 2 / 2 = 1, but the ratios 0.5, 1, 0.5 have the median 0.5.
    state.counters["ours_over_peer"] = median(r);
}

// ---- one source ------------------------------------------------------------

struct Peer {
    CBFormat field;
    CAmbisonicEncoderDist encoder;
    Peer(float azimuthDeg, float elevationDeg, float distance)
    {
        // Both are set to order 3 with height, matching the 16 channels of our source. The last
        // argument differs: the field takes its block length, the encoder the sample rate. Both
        // must be configured before place() is called.
        field.Configure(3, true, kFrames);
        encoder.Configure(3, true, kRate);
        place(azimuthDeg, elevationDeg, distance);
    }
    // Takes degrees, as our updatePosition calls do, and turns them into the radians the library
    // expects: 40 degrees becomes 0.698. SetPosition only stores the point; Refresh works out the
    // encoding gains from it, so the order of the two matters.
    void place(float azimuthDeg, float elevationDeg, float distance)
    {
        PolarPoint p;
        p.fAzimuth = azimuthDeg * 0.017453292f;
        p.fElevation = elevationDeg * 0.017453292f;
        p.fDistance = distance;
        encoder.SetPosition(p);
        encoder.Refresh();
    }
};

// Ends the program if no source can be made, so callers use the result without a check. The caller
// owns the source.
std::unique_ptr<ZEV::Spatialiser> thirdOrderSource()
{
    ZEV::CoreError err {};
    auto s = ZEV::CreateSpatialiserUPtr(err, float(kRate), kFrames, nullptr, ZEV::PannerType::Ambisonic,
                                        ZEV::PannerType::Ambisonic, ZEV::AmbisonicsFormat::AmbiX3rd,
                                        ZEV::AmbisonicsFormat::AmbiX3rd);
    if (!s)
        std::abort();
    return s;
}

// The plug-in pushes its distance settings twice per block and renders its
// source into the interleaved mix of its bus.
void pluginBlock(ZEV::Spatialiser& s, float const* in, float* mix)
{
    s.setRolloffParams(1.0f, 50.0f, 1.0f, false);
    s.processAndSum(in, mix, kFrames);
    s.setRolloffParams(1.0f, 50.0f, 1.0f, false);
}

void BM_DrySourceVsLibspatialaudio(benchmark::State& state)
{
    auto s = thirdOrderSource();
    // Both effects are switched off so that our side does plain encoding with distance, the
    // nearest match to what the peer's encoder does.
    s->toggleDoppler(false);
    s->toggleDirectionalFilter(false);
    s->updatePosition(40.0f, 10.0f, 2.0f);
    Peer peer(40.0f, 10.0f, 2.0f);
    auto in = noise(kFrames, 1);
    std::vector<float> mix(kFrames * 16, 0.0f);
    compare(
        state, [&] { pluginBlock(*s, in.data(), mix.data()); },
        [&] { peer.encoder.Process(in.data(), kFrames, &peer.field); });
    benchmark::DoNotOptimize(mix.data());
}
BENCHMARK(BM_DrySourceVsLibspatialaudio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LiveSourceVsLibspatialaudio(benchmark::State& state)
{
    auto s = thirdOrderSource();
    s->toggleDoppler(true);
    s->setDopplerIntensity(1.0f);
    s->toggleDirectionalFilter(true);
    s->setDirectionalFilterParams(30.0f, 0.0f, 0.8f, 90.0f);
    Peer peer(40.0f, 10.0f, 2.0f);
    auto in = noise(kFrames, 2);
    std::vector<float> mix(kFrames * 16, 0.0f);
    int block = 0;
    compare(
        state,
        [&] {
            // Azimuth swings between 20 and 60 degrees, distance between 1 and 3 and gain between
            // 0.6 and 1. At 0.05 radians a block the azimuth needs about 126 blocks, or 1.3 s of
            // audio, for one cycle, so the source has a new target at each block.
            float const a = 40.0f + 20.0f * std::sin(0.05f * float(block));
            s->updatePosition(a, 10.0f, 2.0f + std::sin(0.03f * float(block)));
            s->setGain(0.8f + 0.2f * std::sin(0.07f * float(block)));
            ++block;
            pluginBlock(*s, in.data(), mix.data());
        },
        [&] {
            float const a = 40.0f + 20.0f * std::sin(0.05f * float(block));
            peer.place(a, 10.0f, 2.0f + std::sin(0.03f * float(block)));
            peer.encoder.Process(in.data(), kFrames, &peer.field);
        });
    benchmark::DoNotOptimize(mix.data());
}
BENCHMARK(BM_LiveSourceVsLibspatialaudio)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- a session: 8 plug-ins of 7 sources in one room -------------------------

// The thread's own processor time: unlike the wall clock it leaves out the
// time other programs on a shared machine hold the core.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Both in seconds, like the times they are made from.
struct BlockStats {
    double mean, p99;
};

BlockStats blockStats(std::vector<double> times)
{
    double mean = 0.0;
    for (double t : times)
        mean += t;
    mean /= double(times.size());
    std::sort(times.begin(), times.end());
    // The index is rounded down: for 900 times, 899 x 0.99 = 890.01 gives entry 890, which leaves
    // nine slower blocks above it. times must not be empty.
    return { mean, times[std::size_t(double(times.size() - 1) * 0.99)] };
}

void session(benchmark::State& state)
{
    int const reflectionOrder = int(state.range(0));
    constexpr int kInstances = 8, kPerInstance = 7;
    // The room model's clock runs with the audio, as it does in real time.
    double audioTime = 0.0;
    // The clock reads audioTime by reference, so audioTime is declared first and outlives the room
    // model. Time stands still unless block() moves it on, which makes the update pattern
    // independent of how fast the machine is.
    auto physics = std::make_unique<ZEV::PhysicsImpl>(1.0f, [&audioTime] {
        return ZEV::RoomManager::TimePoint(
            std::chrono::duration_cast<ZEV::RoomManager::TimePoint::duration>(std::chrono::duration<double>(audioTime)));
    });
    physics->addRoom(1);
    ZEV::RoomProperties p;
    p.hfCutLevel = 0.7f;
    p.reflectionLevel = 0.9f;
    p.detectionDistance = 20.0f;
    physics->setRoomProperties(1, p);
    physics->setRoomCentre(1, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 8, 4, 10 });

    std::vector<std::unique_ptr<ZEV::Spatialiser>> sources;
    std::vector<std::vector<float>> inputs;
    for (int i = 0; i < kInstances * kPerInstance; ++i) {
        auto s = thirdOrderSource();
        s->toggleDoppler(false);
        s->toggleDirectionalFilter(false);
        s->setReflectionOrder(reflectionOrder);
        // Spreads the 56 sources evenly round the circle, 6.4 degrees apart. Elevation cycles
        // through five values from -16 to 16 and distance through four from 1.5 to 3.6, so a
        // pairing returns only after 20 sources. Source 7 sits at -135 degrees, elevation 0,
        // distance 3.6.
        float const a = -180.0f + 360.0f * float(i) / float(kInstances * kPerInstance);
        s->updatePosition(a, float((i % 5) * 8 - 16), 1.5f + float(i % 4) * 0.7f);
        physics->addSpatialiser(*s);
        // Moving the pointer does not move the source itself, so the reference just given to the
        // room model still names the same object.
        sources.push_back(std::move(s));
        inputs.push_back(noise(kFrames, unsigned(100 + i)));
    }
    std::vector<std::vector<float>> mixes(kInstances, std::vector<float>(kFrames * 16, 0.0f));

    auto block = [&] {
        for (int i = 0; i < kInstances; ++i) {
            physics->update();
            float* mix = mixes[std::size_t(i)].data();
            // Each plug-in starts from silence, because pluginBlock adds to the mix.
            std::fill(mix, mix + kFrames * 16, 0.0f);
            for (int k = 0; k < kPerInstance; ++k) {
                int const n = i * kPerInstance + k;
                pluginBlock(*sources[std::size_t(n)], inputs[std::size_t(n)].data(), mix);
            }
        }
        // Moved on once per block, after all eight plug-ins, so their eight updates see the same
        // time. Three blocks make 32 ms, the first step past the room model's 30 ms clock.
        audioTime += kBudgetSeconds;
    };
    // 30 untimed blocks, 320 ms of audio, take the room model's clock through several periods
    // before measuring starts.
    for (int b = 0; b < 30; ++b)
        block();

    int const blocks = 900;
    std::vector<double> times, cpuTimes;
    // Room for all 900 entries is taken now. times.push_back runs inside the processor-time span
    // below, so a reallocation there would be counted as part of a block.
    times.reserve(blocks);
    cpuTimes.reserve(blocks);
    for (auto _ : state) {
        for (int b = 0; b < blocks; ++b) {
            double const cpuStart = threadCpuSeconds();
            auto const start = Clock::now();
            block();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            cpuTimes.push_back(threadCpuSeconds() - cpuStart);
        }
    }
    BlockStats const wall = blockStats(times), cpu = blockStats(cpuTimes);
    state.counters["mean_core_share"] = wall.mean / kBudgetSeconds;
    state.counters["p99_core_share"] = wall.p99 / kBudgetSeconds;
    state.counters["p99_over_mean"] = wall.p99 / wall.mean;
    // Set beside p99_over_mean, this tells where slow blocks come from: a high wall figure with a
    // low one here points to waiting for the core, while high figures in both point to uneven work
    // in the blocks themselves.
    state.counters["cpu_p99_over_mean"] = cpu.p99 / cpu.mean;
    // A mean block of 2 ms is a share of 0.1875, and 56 / 0.1875 gives about 299 sources.
    state.counters["sources_per_core"] = double(kInstances * kPerInstance) * kBudgetSeconds / wall.mean;
    // Sources are taken out while both sides still exist. sources is declared after physics, so it
    // would otherwise be destroyed first, with the room model still holding its registrations.
    for (auto& s : sources)
        physics->removeSpatialiser(*s);
}
BENCHMARK(session)->Name("BM_Session56Sources/reflection_order")->Arg(1)->Arg(3)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- binaural renderer vs a direct-form floor --------------------------------

// y[j] = sum_k h[k] x[j-k] over one contiguous line holding the last N-1
// inputs and the block: 32 outputs at a time, four independent 8-wide chains.
struct DirectForm {
    std::vector<float> reversed; // reversed[N-1-k] = h[k]
    std::vector<float> line;
    std::size_t numTaps;
    // Copies the taps, so h need not outlive the object. The line starts as zeros, meaning silence
    // before the first block, and has 32 floats to spare beyond the history and the block. n must
    // be at least 1.
    DirectForm(float const* h, std::size_t n)
        : reversed(n)
        , line(n - 1 + kFrames + 32, 0.0f)
        , numTaps(n)
    {
        for (std::size_t k = 0; k < n; ++k)
            reversed[n - 1 - k] = h[k];
    }
    // The attribute lets this one function use AVX2 whatever the rest of the file is built for, so
    // the caller must check the processor first. y needs room for 512 floats and is overwritten,
    // not added to.
    __attribute__((target("avx2"))) void process(float const* x, float* y)
    {
        std::size_t const N = numTaps;
        // The new block goes in after the N-1 old inputs. With three taps, x[0] lands at line[2]
        // and y[0] = h[2] line[0] + h[1] line[1] + h[0] line[2]: with the taps reversed, both
        // arrays are read forwards.
        std::memcpy(line.data() + N - 1, x, sizeof(float) * kFrames);
        float const* taps = reversed.data();
        for (std::size_t j = 0; j < std::size_t(kFrames); j += 32) {
            // Each sum depends only on its own previous value, so the processor can overlap the
            // four additions instead of waiting for one to finish. 512 is a multiple of 32, so no
            // outputs are left over.
            __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
            float const* s = line.data() + j;
            for (std::size_t t = 0; t < N; ++t) {
                __m256 const h = _mm256_set1_ps(taps[t]);
                a0 = _mm256_add_ps(a0, _mm256_mul_ps(h, _mm256_loadu_ps(s + t)));
                a1 = _mm256_add_ps(a1, _mm256_mul_ps(h, _mm256_loadu_ps(s + t + 8)));
                a2 = _mm256_add_ps(a2, _mm256_mul_ps(h, _mm256_loadu_ps(s + t + 16)));
                a3 = _mm256_add_ps(a3, _mm256_mul_ps(h, _mm256_loadu_ps(s + t + 24)));
            }
            _mm256_storeu_ps(y + j, a0);
            _mm256_storeu_ps(y + j + 8, a1);
            _mm256_storeu_ps(y + j + 16, a2);
            _mm256_storeu_ps(y + j + 24, a3);
        }
        // Keeps the last N-1 inputs as history for the next block. The two ranges overlap when
        // there are more than 513 taps, which memmove allows and memcpy does not.
        std::memmove(line.data(), line.data() + kFrames, sizeof(float) * (N - 1));
    }
};

void BM_BinauralVsDirectForm(benchmark::State& state)
{
    // Checked before a DirectForm is run, since its AVX2 instructions would stop the program on an
    // older processor.
    if (!ZEV::CPU::can_use_intel_core_4th_gen_features()) {
        state.SkipWithError("the direct-form floor needs AVX2");
        return;
    }
    ZEV::CoreError err {};
    auto renderer = ZEV::CreateAmbiBinauralRendererUptr(err, float(kRate), kFrames, ZEV::AmbisonicsFormat::AmbiX3rd);
    ZEV::AmbisonicIRContainer const ir = ZEV::get3OAAmbisonicImpulseResponse(float(kRate));
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::vector<DirectForm> reference;
    for (int c = 0; c < 16; ++c) {
        channels.push_back(noise(kFrames, unsigned(c)));
        pointers.push_back(channels.back().data());
        // Each channel has its own filter and history, and its tap count may differ from the
        // others'.
        reference.emplace_back(ir.coefs[c], std::size_t(ir.numTaps[c]));
    }
    std::vector<float> left(kFrames), right(kFrames), scratch(kFrames), sym(kFrames), anti(kFrames);
    float* ears[2] = { left.data(), right.data() };
    ZEV::AudioBufferList in(pointers.data(), kFrames, 16), out(ears, kFrames, 2);
    compare(
        state, [&] { renderer->process(in, out, kFrames); },
        [&] {
            std::fill(sym.begin(), sym.end(), 0.0f);
            std::fill(anti.begin(), anti.end(), 0.0f);
            // Walks the channels in ACN order, where c = l * l + l + m: l = 2, m = -1 is channel
            // 5. Up to order 3 this reaches all 16.
            for (int l = 0, c = 0; l <= 3; ++l)
                for (int m = -l; m <= l; ++m, ++c) {
                    reference[std::size_t(c)].process(pointers[std::size_t(c)], scratch.data());
                    // Harmonics with negative m change sign when left and right are swapped; the
                    // others do not. So one filter per channel serves both ears: 16 convolutions
                    // instead of 32, with six channels in anti and ten in sym.
                    float* sum = m < 0 ? anti.data() : sym.data();
                    for (int i = 0; i < kFrames; ++i)
                        sum[i] += scratch[std::size_t(i)];
                }
            for (int i = 0; i < kFrames; ++i) {
                // Mirroring the head flips only the anti part, so the ears differ just in its
                // sign.
                right[std::size_t(i)] = sym[std::size_t(i)] - anti[std::size_t(i)];
                left[std::size_t(i)] = sym[std::size_t(i)] + anti[std::size_t(i)];
            }
        },
        31, 20);
}
BENCHMARK(BM_BinauralVsDirectForm)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- mix meter vs libebur128 ---------------------------------------------------

void BM_MixMeterVsLibebur128(benchmark::State& state)
{
    ZEV::AmbiMeterImpl meter(kRate, kFrames, ZEV::AmbisonicsFormat::AmbiX3rd);
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    for (int c = 0; c < 16; ++c) {
        channels.push_back(noise(kFrames, unsigned(c)));
        pointers.push_back(channels.back().data());
    }
    auto stem = noise(kFrames, 99);
    float* pair[2] = { stem.data(), stem.data() };
    ZEV::AudioBufferList mix(pointers.data(), kFrames, 16), stereo(pair, kFrames, 2);

    constexpr unsigned kChannels = 18;
    ebur128_state* st = ebur128_init(kChannels, kRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I
                                                           | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved(std::size_t(kFrames) * kChannels);
    // Sample c of frame i sits at i * 18 + c, so frame 2, channel 5 is entry 41. Channels 16 and
    // 17 both carry the stem, as the stereo pair does on our side. Done before timing, so the peer
    // is not charged for the interleaving.
    for (int i = 0; i < kFrames; ++i)
        for (unsigned c = 0; c < kChannels; ++c)
            interleaved[std::size_t(i) * kChannels + c] = c < 16 ? channels[c][std::size_t(i)] : stem[std::size_t(i)];
    compare(
        state,
        [&] {
            // Both calls are timed, because together they cover the 18 channels that the peer
            // takes in one call.
            meter.copyInHeadlockedBuffer(stereo, kFrames);
            meter.process(mix, kFrames);
        },
        [&] { ebur128_add_frames_float(st, interleaved.data(), kFrames); }, 31, 20);
    ebur128_destroy(&st);
}
BENCHMARK(BM_MixMeterVsLibebur128)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

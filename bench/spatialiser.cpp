// One third-order source at 512-frame blocks in a spatialiser built for the
// shell's 4096-frame blocks: time per block without and with the 62
// reflections of a third-order shoebox search; construction time and memory.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/spatial/Zv_PhysicsImpl.h"
#include "engine/spatial/Zv_SpatialiserImpl.h"

namespace {

using namespace ZEV;

constexpr float kRate = 48000.0f;
constexpr int kFrames = 512;
constexpr int kBufferSize = 4096;

std::unique_ptr<SpatialiserImpl> thirdOrderSource()
{
    return std::unique_ptr<SpatialiserImpl>(new SpatialiserImpl(kRate, kBufferSize, nullptr, PannerType::Ambisonic,
                                                                PannerType::Ambisonic, AmbisonicsFormat::AmbiX3rd,
                                                                AmbisonicsFormat::AmbiX3rd));
}

// A 4 x 3 x 5 m room around the listener; the source searched to third order.
int placeInShoebox(SpatialiserImpl& s, PhysicsImpl& physics)
{
    physics.addRoom(1);
    RoomProperties p;
    p.hfCutLevel = 0.7f;
    p.reflectionLevel = 0.9f;
    p.detectionDistance = 10.0f;
    physics.setRoomProperties(1, p);
    physics.setRoomCentre(1, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 4, 3, 5 });
    s.setReflectionOrder(3);
    physics.addSpatialiser(s);
    physics.update();
    return 0;
}

void renderBlocks(benchmark::State& state, SpatialiserImpl& s)
{
    std::vector<float> in(kFrames), mix(kFrames * 16, 0.0f);
    for (int i = 0; i < kFrames; ++i)
        in[i] = std::sin(0.01f * i);
    for (int b = 0; b < 20; ++b) // past the panner's and the reflections' fades
        s.processAndSum(in.data(), mix.data(), kFrames);
    auto const start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.processAndSum(in.data(), mix.data(), kFrames);
        benchmark::ClobberMemory();
    }
    double const elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double const perBlock = elapsed / double(state.iterations());
    // How many such sources one core renders in real time at 48 kHz.
    state.counters["sources_per_core_48k"] = (kFrames / kRate) / perBlock;
}

void BM_SpatialiserNoReflections(benchmark::State& state)
{
    auto s = thirdOrderSource();
    s->updatePosition(ZvVector { 0.7f, -0.4f, 1.3f });
    s->toggleReflections(false);
    renderBlocks(state, *s);
}
BENCHMARK(BM_SpatialiserNoReflections)->Unit(benchmark::kMicrosecond);

void BM_SpatialiserShoeboxReflections(benchmark::State& state)
{
    auto s = thirdOrderSource();
    PhysicsImpl physics(1.0f);
    s->updatePosition(ZvVector { 0.7f, -0.4f, 1.3f });
    placeInShoebox(*s, physics);
    renderBlocks(state, *s);
    state.counters["reflections"] = s->earlyReflections->getNumReflections();
    physics.removeSpatialiser(*s);
}
BENCHMARK(BM_SpatialiserShoeboxReflections)->Unit(benchmark::kMicrosecond);

size_t heapInUse()
{
    struct mallinfo2 const m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_SpatialiserConstruction(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        size_t const before = heapInUse();
        auto s = thirdOrderSource();
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(s.get());
    }
    state.counters["heap_bytes"] = double(bytes);
}
BENCHMARK(BM_SpatialiserConstruction)->Unit(benchmark::kMicrosecond);

} // namespace

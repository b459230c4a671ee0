// Physics::update with 7 and 64 registered third-order sources in a
// 4 x 3 x 5 m room: every call runs a full round (the throttle's clock
// moves 31 ms per call).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/spatial/Zv_PhysicsImpl.h"
#include "engine/spatial/Zv_SpatialiserImpl.h"

namespace {

using namespace ZEV;

void BM_PhysicsUpdate(benchmark::State& state)
{
    int const numSources = int(state.range(0));
    auto now = std::make_shared<RoomManager::TimePoint>();
    // The clock's lambda shares ownership of the time point, which starts at the epoch and moves
    // before it is returned: the first reading is 31 ms, the second 62 ms.
    PhysicsImpl physics(1.0f, [now] { return *now += std::chrono::milliseconds(31); });
    physics.addRoom(1);
    RoomProperties p;
    p.hfCutLevel = 0.7f;
    p.reflectionLevel = 0.9f;
    p.detectionDistance = 10.0f;
    physics.setRoomProperties(1, p);
    physics.setRoomCentre(1, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 4, 3, 5 });

    std::vector<std::unique_ptr<SpatialiserImpl>> sources;
    for (int i = 0; i < numSources; ++i) {
        sources.emplace_back(new SpatialiserImpl(48000.0f, 512, nullptr, PannerType::Ambisonic,
                                                 PannerType::Ambisonic, AmbisonicsFormat::AmbiX3rd,
                                                 AmbisonicsFormat::AmbiX1st));
        float const a = 0.7f * float(i);
        // Around the room's centre the half sizes are 2, 1.5 and 2.5, so the amplitudes 1.5, 0.3
        // and 2 keep every source inside; source 0 sits at (0, 0.3, 2).
        sources.back()->updatePosition(ZvVector { 1.5f * std::sin(a), 0.3f * std::cos(3.0f * a), 2.0f * std::cos(a) });
        sources.back()->setReflectionOrder(3);
        physics.addSpatialiser(*sources.back());
    }
    for (auto _ : state)
        physics.update();
    // The vector is declared after physics and so is destroyed before it; the sources have to be
    // taken out while they still exist.
    for (auto& s : sources)
        physics.removeSpatialiser(*s);
}
BENCHMARK(BM_PhysicsUpdate)->Arg(7)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace

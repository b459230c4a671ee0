#pragma once
#include <chrono>
#include <memory>
#include <vector>

#include "engine/spatial/Zv_PhysicsImpl.h"
#include "engine/spatial/Zv_SpatialiserImpl.h"

namespace PhysicsTest {

using namespace ZEV;

// A clock the test moves by hand.
struct ManualClock {
    RoomManager::TimePoint now {};
    void advanceMs(int ms) { now += std::chrono::milliseconds(ms); }
    RoomManager::Clock function()
    {
        return [this] { return now; };
    }
};

inline std::unique_ptr<SpatialiserImpl> makeSource(int bufferSize = 512)
{
    return std::unique_ptr<SpatialiserImpl>(new SpatialiserImpl(48000.0f, bufferSize, nullptr, PannerType::Ambisonic,
                                                                PannerType::Ambisonic, AmbisonicsFormat::AmbiX1st,
                                                                AmbisonicsFormat::AmbiX1st));
}

// The properties the control plug-in sets, with a full high-frequency level.
inline RoomProperties roomProperties(float reflectionLevel = 1.0f)
{
    RoomProperties p;
    p.hfCutLevel = 1.0f;
    p.reflectionLevel = reflectionLevel;
    p.detectionDistance = 10.0f;
    return p;
}

// Room `id` as a 4 x 3 x 5 box around the origin, as the control plug-in places it.
inline void addShoebox(Physics& physics, int id, RoomProperties const& p = roomProperties())
{
    physics.addRoom(id);
    physics.setRoomProperties(id, p);
    physics.setRoomCentre(id, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 4, 3, 5 });
}

// One silent block: what the room model handed over last is applied.
inline void processBlock(SpatialiserImpl& s)
{
    std::vector<float> in(512, 0.0f), out(512 * 4);
    s.processInterleaved(in.data(), out.data(), 1, 512, Channel::Left);
}

} // namespace PhysicsTest

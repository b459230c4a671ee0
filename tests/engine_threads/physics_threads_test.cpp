/*
 * Lets three threads work on one physics object: one changes a room's properties, size and
 * absorption, the other two each move and render their own spatialiser. All three call update(),
 * so searches can start on any of them and reach a source that another thread is rendering. Rooms
 * and sources are registered before the threads start and the sources removed after they have been
 * joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/spatial/Zv_PhysicsImpl.h"
#include "engine/spatial/Zv_SpatialiserImpl.h"

namespace {

using namespace ZEV;

// The control plug-in's audio thread reshapes room 1 and updates every
// ~10 ms while two spatialiser plug-ins' audio threads render and update
// every block. Under ThreadSanitizer this must report nothing.
TEST(PhysicsThreads, RoomThreadAndTwoProcessingThreads)
{
    // Declared before the sources and so destroyed after them. It gets them by reference while the
    // array keeps ownership, which is why they are removed from it before the test ends.
    PhysicsImpl physics(1.0f);
    physics.addRoom(1);
    std::unique_ptr<SpatialiserImpl> sources[2];
    for (auto& s : sources) {
        s.reset(new SpatialiserImpl(48000.0f, 256, nullptr, PannerType::Ambisonic, PannerType::Ambisonic,
                                    AmbisonicsFormat::AmbiX1st, AmbisonicsFormat::AmbiX1st));
        s->setReflectionOrder(2);
        physics.addSpatialiser(*s);
    }
    std::atomic<bool> done { false };
    std::atomic<int> roomRounds { 0 };

    std::thread room([&] {
        RoomProperties p;
        p.hfCutLevel = 0.8f;
        p.detectionDistance = 10.0f;
        for (int i = 0; !done.load(); ++i) {
            p.reflectionLevel = 0.5f + 0.01f * (i % 50);
            physics.setRoomProperties(1, p);
            physics.setRoomCentre(1, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 4.0f + 0.01f * (i % 100), 3, 5 });
            physics.setRoomAbsorption(1, 0.7f, 0.9f);
            physics.update();
            roomRounds.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    // The phase gives each source its own signal and movement. A failed ASSERT returns from this
    // lambda only, so the thread still ends and can be joined.
    auto render = [&](SpatialiserImpl& s, float phase) {
        std::vector<float> in(256), out(256 * 4);
        for (int i = 0; i < 256; ++i)
            in[i] = std::sin(0.07f * i + phase);
        // About 200 ms of blocks, so that several throttled searches run.
        for (int block = 0; block < 100; ++block) {
            s.updatePosition(30.0f * std::sin(0.01f * block + phase), 0.0f, 1.5f);
            s.setReflectionLeveldB(-3.0f);
            physics.update();
            s.processInterleaved(in.data(), out.data(), 1, 256, Channel::Left);
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    std::thread a([&] { render(*sources[0], 0.0f); });
    std::thread b([&] { render(*sources[1], 1.0f); });
    a.join();
    b.join();
    // The render threads may finish before the room thread has done much, so wait until the room
    // has been reshaped at least three times.
    while (roomRounds.load() < 3)
        std::this_thread::yield();
    done.store(true);
    room.join();

    for (auto& s : sources) {
        // Shows that searches really delivered reflections; without this the test could pass with
        // nothing handed between the threads.
        EXPECT_GT(s->earlyReflections->numReflections, 0);
        physics.removeSpatialiser(*s);
    }
}

} // namespace

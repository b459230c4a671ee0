/*
 * Checks that a PhysicsImpl finds the room a registered source hears and hands the source its own
 * mirror images as reflections. A test adds rooms, places and registers sources, moves a manual
 * clock where time matters, and calls update, which applies waiting room changes, searches and
 * leaves a set in the source's imagePoints. Taking that set empties the hand-over, so null means
 * no search has delivered since the last take. The search and the waiting room changes have
 * separate locks, and sources and physics objects may be destroyed in either order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/spatial/Zv_AudioListenerImpl.h"
#include "physics_helpers.h"

namespace {

using namespace ZEV;
using namespace PhysicsTest;

// Holds a lock on another thread (a mutex must not be tried by its owner)
// until released.
class HeldElsewhere {
public:
    // Returns only once the other thread owns the mutex, so whatever the test calls next is sure
    // to find it busy.
    explicit HeldElsewhere(std::mutex& m)
        : thread([this, &m] {
            std::lock_guard<std::mutex> lock(m);
            held.store(true);
            while (!release.load())
                std::this_thread::yield();
        })
    {
        while (!held.load())
            std::this_thread::yield();
    }
    ~HeldElsewhere()
    {
        // The flag comes first: join would otherwise wait for a thread that still spins.
        release.store(true);
        thread.join();
    }

private:
    // Declared before thread because members are built in this order and the thread uses both
    // flags as soon as it starts.
    std::atomic<bool> held { false }, release { false };
    std::thread thread;
};

// One room with one source inside it, registered and not yet searched. The clock function holds
// the address of clock, so a Rig must stay where it was built.
struct Rig {
    Rig()
        : physics(1.0f, clock.function())
        , source(makeSource())
    {
        addShoebox(physics, 1);
        source->updatePosition(ZvVector { 0.7f, -0.4f, 1.3f });
        physics.addSpatialiser(*source);
    }
    RoomManager& manager() { return *physics.roomManager; }
    // The set the room model handed over last, or null.
    ImagePointHandOver::Set const* handedOver() { return source->imagePoints.takeNewest(); }

    // The order matters: physics is built from clock, and source is destroyed first, while the
    // physics object it is registered with still exists.
    ManualClock clock;
    PhysicsImpl physics;
    std::unique_ptr<SpatialiserImpl> source;
};

TEST(Physics, ThrottleOfThirtyMillisecondsAndRegistration)
{
    Rig rig;
    EXPECT_TRUE(rig.manager().dirty);
    rig.clock.advanceMs(1);
    rig.physics.update(); // dirty: at once
    EXPECT_FALSE(rig.manager().dirty);
    EXPECT_NE(rig.handedOver(), nullptr);

    struct Step {
        int advanceMs;
        bool registerAnother;
        bool runs;
    };
    // Times add up since the last run: 10 + 20 = 30 is not enough, one more makes 31 and runs. The
    // registration runs after only 5 ms and restarts the count, so 29 waits and 29 + 2 = 31 runs
    // again.
    Step const steps[] = {
        { 10, false, false }, { 20, false, false }, // 30 ms: not yet
        { 1, false, true },                         // 31 ms
        { 5, true, true },                          // a registration does not wait
        { 29, false, false }, { 2, false, true },
    };
    auto another = makeSource();
    for (Step const& step : steps) {
        rig.clock.advanceMs(step.advanceMs);
        if (step.registerAnother)
            rig.physics.addSpatialiser(*another);
        RoomManager::TimePoint const before = rig.manager().lastUpdate;
        rig.physics.update();
        EXPECT_EQ(rig.manager().lastUpdate != before, step.runs);
        EXPECT_EQ(rig.handedOver() != nullptr, step.runs);
    }
    // A second registration of the same source keeps one entry.
    rig.physics.addSpatialiser(*another);
    EXPECT_EQ(rig.manager().spatialisers.size(), 2u);
}

// Audio threads never wait: a busy mutex skips the round and keeps a
// registration pending; a busy pending record refuses the change (-9).
TEST(Physics, BusyLocksSkipInsteadOfWaiting)
{
    Rig rig;
    {
        // The busy search lock makes update return without work; dirty stays set, so the search is
        // only postponed.
        HeldElsewhere held(rig.physics.mutex);
        rig.physics.update();
        EXPECT_TRUE(rig.manager().dirty);
        EXPECT_EQ(rig.handedOver(), nullptr);
        // Room changes wait in the pending record.
        EXPECT_EQ(rig.physics.setRoomProperties(1, roomProperties(0.5f)), 0);
        EXPECT_EQ(rig.physics.setRoomCentre(1, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 6, 3, 5 }), 0);
    }
    // The clock has not moved: dirty, still set, lets this update run at once. It applies the
    // waiting changes before it searches, which the reflection level and the wider room show.
    rig.physics.update();
    EXPECT_FALSE(rig.manager().dirty);
    ImagePointHandOver::Set const* set = rig.handedOver();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(rig.manager().rooms[0].getRoomProperties().reflectionLevel, 0.5f);
    // The wider room puts the side walls at x = ±3.
    bool found = false;
    // Mirrored in x = 3, the source at 0.7 appears at 2 * 3 - 0.7 = 5.3; the old wall at x = 2
    // would give 3.3.
    for (int i = 0; i < set->count; ++i)
        found = found || std::fabs(set->points[i].imagePosition.x - (6.0f - 0.7f)) < 1e-3f;
    EXPECT_TRUE(found);

    {
        // Now the other lock is busy: the setters refuse, but the search can run without it. The
        // 40 ms take it past the throttle, as the manager is no longer dirty.
        HeldElsewhere held(rig.physics.pendingLock);
        EXPECT_EQ(rig.physics.setRoomProperties(1, roomProperties(0.25f)), PhysicsImpl::kBusy);
        EXPECT_EQ(rig.physics.setRoomAbsorption(1, 0.1f, 0.1f), PhysicsImpl::kBusy);
        EXPECT_EQ(rig.physics.setRoomSurfaceAbsorption(1, 0, 0, 0, 0, 0, 0), PhysicsImpl::kBusy);
        EXPECT_EQ(rig.physics.setRoomCentre(1, {}, { 0, 0, 1 }, { 0, 1, 0 }, { 1, 1, 1 }), PhysicsImpl::kBusy);
        rig.clock.advanceMs(40);
        rig.physics.update(); // searches with the room as it is
        EXPECT_NE(rig.handedOver(), nullptr);
    }
    EXPECT_EQ(rig.manager().rooms[0].getRoomProperties().reflectionLevel, 0.5f);
}

TEST(Physics, RoomIdsAndTheirErrors)
{
    ManualClock clock;
    PhysicsImpl physics(1.0f, clock.function());
    EXPECT_EQ(physics.addRoom(1), 0);
    EXPECT_EQ(physics.addRoom(1), 0);
    EXPECT_EQ(physics.roomManager->rooms.size(), 1u);
    EXPECT_EQ(physics.removeRoom(2), -8);
    EXPECT_EQ(physics.setRoomProperties(2, roomProperties()), -8);
    EXPECT_EQ(physics.setRoomCentre(2, {}, { 0, 0, 1 }, { 0, 1, 0 }, { 1, 1, 1 }), -8);
    EXPECT_EQ(physics.setRoomAbsorption(2, 1, 1), -8);
    EXPECT_EQ(physics.setRoomSurfaceAbsorption(2, 1, 1, 1, 1, 1, 1), -8);
    EXPECT_EQ(physics.addRoom(2), 0);
    EXPECT_EQ(physics.addRoom(3), 0);
    // Removing room 2 moves room 3 from index 2 to index 1, so a room must be found by its id and
    // not by a remembered position.
    EXPECT_EQ(physics.removeRoom(2), 0);
    ASSERT_EQ(physics.roomManager->rooms.size(), 2u);
    EXPECT_EQ(physics.roomManager->rooms[0].getRoomID(), 1);
    EXPECT_EQ(physics.roomManager->rooms[1].getRoomID(), 3);
    EXPECT_EQ(physics.setRoomProperties(2, roomProperties()), -8);
    EXPECT_EQ(physics.setRoomProperties(3, roomProperties()), 0);
    EXPECT_EQ(physics.processErMasterAndMix(nullptr, 0), -4);
    EXPECT_EQ(physics.processErMasterAndMix(nullptr, nullptr, 0), -4);
    physics.setGlobalReflectionComplexity(static_cast<ReflectionComplexity>(2));

    physics.initObjectMap(1.0f);
    EXPECT_TRUE(physics.roomManager->rooms.empty());
    EXPECT_EQ(physics.setRoomProperties(1, roomProperties()), -8);
}

// The stored detection distance is already scaled: changing the absorption
// must not scale it again.
TEST(Physics, AbsorptionSettersChangeOnlyTheirFields)
{
    ManualClock clock;
    // A distance of 10 is stored as 10 * 0.5 = 5; scaled a second time it would become 2.5.
    PhysicsImpl physics(2.0f, clock.function()); // scale 0.5
    physics.addRoom(1);
    RoomProperties p = roomProperties(0.8f);
    p.occlusionLevel = 0.4f;
    physics.setRoomProperties(1, p);
    physics.update();
    Room& room = physics.roomManager->rooms[0];
    EXPECT_EQ(room.getRoomProperties().detectionDistance, 5.0f);

    // The two values go straight into reflectionLevel and hfCutLevel. The room takes them over at
    // the next update, even though the clock stands still in this test.
    physics.setRoomAbsorption(1, 0.5f, 0.25f);
    physics.setRoomSurfaceAbsorption(1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    physics.update();
    RoomProperties const r = room.getRoomProperties();
    EXPECT_EQ(r.detectionDistance, 5.0f);
    EXPECT_EQ(r.reflectionLevel, 0.5f);
    EXPECT_EQ(r.hfCutLevel, 0.25f);
    EXPECT_EQ(r.occlusionLevel, 0.4f);
    // Walls 1, 3, 2, 4, 0, 5 in argument order.
    EXPECT_EQ(r.levelSurface1, 0.1f);
    EXPECT_EQ(r.levelSurface3, 0.2f);
    EXPECT_EQ(r.levelSurface2, 0.3f);
    EXPECT_EQ(r.levelSurface4, 0.4f);
    EXPECT_EQ(r.levelSurface0, 0.5f);
    EXPECT_EQ(r.levelSurface5, 0.6f);

    // A whole record set after a partial change replaces it; one set before is amended.
    physics.setRoomAbsorption(1, 0.9f, 0.9f);
    physics.setRoomProperties(1, roomProperties(0.3f));
    physics.update();
    EXPECT_EQ(room.getRoomProperties().reflectionLevel, 0.3f);
    physics.setRoomProperties(1, roomProperties(0.3f));
    // The order of the calls decides: here 0.7 wins over 0.3 because it came last.
    physics.setRoomAbsorption(1, 0.7f, 0.6f);
    physics.update();
    EXPECT_EQ(room.getRoomProperties().reflectionLevel, 0.7f);
    EXPECT_EQ(room.getRoomProperties().hfCutLevel, 0.6f);
}

TEST(Physics, WhichRoomASourceHears)
{
    struct Case {
        char const* what;
        ZvVector position;
        bool enabled;
        bool autoDetect;
        int assignedRoom;
        bool expectSet;
        int expectCount; // -1: some
        float expectGain;
        int expectDetected;
    };
    // With automatic detection, a source outside the rooms gets an empty set with gain 0, and a
    // disabled room is still found but has gain 0 too. An assigned room is heard at gain 1 even
    // when disabled. If it is missing or the source stands outside it, no set is handed over at
    // all.
    Case const cases[] = {
        { "inside", { 0.7f, -0.4f, 1.3f }, true, true, 0, true, 6, 1.0f, 1 },
        { "outside every room", { 50.0f, 0.0f, 0.0f }, true, true, 0, true, 0, 0.0f, 0 },
        { "disabled room", { 0.7f, -0.4f, 1.3f }, false, true, 0, true, 6, 0.0f, 1 },
        { "assigned, disabled", { 0.7f, -0.4f, 1.3f }, false, false, 1, true, 6, 1.0f, -1 },
        { "assigned room missing", { 0.7f, -0.4f, 1.3f }, true, false, 7, false, 0, 0.0f, -1 },
        { "outside its assigned room", { 50.0f, 0.0f, 0.0f }, true, false, 1, false, 0, 0.0f, -1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.source->updatePosition(c.position);
        // -1 marks the detected room as untouched: detection writes 1 or 0, and a source with an
        // assigned room still shows -1 afterwards.
        rig.source->assignDetectedRoom(-1);
        rig.source->toggleAutoDetectRoom(c.autoDetect);
        rig.source->assignRoom(c.assignedRoom);
        rig.manager().rooms[0].setIsEnabled(c.enabled);
        rig.physics.update();
        ImagePointHandOver::Set const* set = rig.handedOver();
        ASSERT_EQ(set != nullptr, c.expectSet);
        if (set) {
            EXPECT_EQ(set->count, c.expectCount);
            EXPECT_EQ(set->hasPoints, c.expectCount > 0);
            EXPECT_EQ(set->roomGain, c.expectGain);
        }
        EXPECT_EQ(rig.source->getAutoDetectRoomId(), c.expectDetected);
    }

    // Reflections off: skipped, the previous points stay.
    Rig rig;
    rig.physics.update();
    ASSERT_NE(rig.handedOver(), nullptr);
    rig.source->toggleReflections(false);
    // 100 ms is well past the throttle, so the null below comes from the reflections being off.
    rig.clock.advanceMs(100);
    rig.physics.update();
    EXPECT_EQ(rig.handedOver(), nullptr);
}

// setRoomCentre(1, 0, forward +z, up +y, (4, -3, 5)) builds a 4 x 3 x 5 box:
// the six first-order images are the source mirrored in x = ±2, y = ±1.5,
// z = ±2.5, each with its wall's level.
TEST(Physics, FirstOrderImagesOfTheShoebox)
{
    ManualClock clock;
    PhysicsImpl physics(1.0f, clock.function());
    physics.addRoom(1);
    // The room's level of 0.9 multiplies each wall's own: wall 1 gives 0.9 * 0.9 = 0.81, wall 5
    // gives 0.9 * 0.5 = 0.45.
    RoomProperties p = roomProperties(0.9f);
    p.levelSurface0 = 1.0f;
    p.levelSurface1 = 0.9f;
    p.levelSurface2 = 0.8f;
    p.levelSurface3 = 0.7f;
    p.levelSurface4 = 0.6f;
    p.levelSurface5 = 0.5f;
    physics.setRoomProperties(1, p);
    physics.setRoomCentre(1, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 4, -3, 5 });
    auto s = makeSource();
    ZvVector const src { 0.7f, -0.4f, 1.3f };
    s->updatePosition(src);
    physics.addSpatialiser(*s);
    physics.update();
    ImagePointHandOver::Set const* set = s->imagePoints.takeNewest();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 6);
    struct Image {
        ZvVector position;
        float wallLevel;
    };
    Image const expected[] = {
        { { 4.0f - src.x, src.y, src.z }, 0.9f },  // wall 1, x = +2
        { { -4.0f - src.x, src.y, src.z }, 0.7f }, // wall 3, x = -2
        { { src.x, 3.0f - src.y, src.z }, 1.0f },  // wall 0, y = +1.5
        { { src.x, -3.0f - src.y, src.z }, 0.5f }, // wall 5, y = -1.5
        { { src.x, src.y, 5.0f - src.z }, 0.6f },  // wall 4, z = +2.5
        { { src.x, src.y, -5.0f - src.z }, 0.8f }, // wall 2, z = -2.5
    };
    // Images are matched by position, so their order in the set is free. With a count of six and
    // six distinct positions found, no image is extra or doubled.
    for (Image const& e : expected) {
        auto const match = std::find_if(set->points, set->points + 6, [&](ReflectionInfo const& r) {
            return std::fabs(r.imagePosition.x - e.position.x) < 1e-3f
                && std::fabs(r.imagePosition.y - e.position.y) < 1e-3f
                && std::fabs(r.imagePosition.z - e.position.z) < 1e-3f;
        });
        ASSERT_NE(match, set->points + 6) << e.position.x << " " << e.position.y << " " << e.position.z;
        EXPECT_NEAR(match->reflectionLevel, 0.9f * e.wallLevel, 1e-5f);
        EXPECT_NEAR(match->hfCutLevel, 1.0f, 1e-6f);
        EXPECT_EQ(match->order, 1);
    }
}

// Rooms are held by value in a growing list: the walls must survive every
// reallocation (ASan sees a dangling wall).
TEST(Physics, GrowingTheRoomListKeepsEveryRoomsWalls)
{
    ManualClock clock;
    PhysicsImpl physics(1.0f, clock.function());
    addShoebox(physics, 1);
    auto s = makeSource();
    s->updatePosition(ZvVector { 0.7f, -0.4f, 1.3f });
    physics.addSpatialiser(*s);
    physics.update();
    ImagePointHandOver::Set const* first = s->imagePoints.takeNewest();
    ASSERT_NE(first, nullptr);
    std::vector<ReflectionInfo> const before(first->points, first->points + first->count);

    // The added rooms lie in the same place as room 1, so detection could pick another; the fixed
    // assignment keeps the search on room 1.
    s->toggleAutoDetectRoom(false);
    s->assignRoom(1);
    size_t const capacity = physics.roomManager->rooms.capacity();
    // Goes on until the list has been reallocated at least once and ids 2 to 39 are in.
    for (int id = 2; physics.roomManager->rooms.capacity() == capacity || id < 40; ++id)
        addShoebox(physics, id);
    clock.advanceMs(50);
    physics.update();
    ImagePointHandOver::Set const* after = s->imagePoints.takeNewest();
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->count, int(before.size()));
    for (int i = 0; i < after->count; ++i) {
        EXPECT_EQ(after->points[i].imagePosition.x, before[i].imagePosition.x);
        EXPECT_EQ(after->points[i].imagePosition.z, before[i].imagePosition.z);
    }
}

TEST(Physics, RegistrationsOutliveNeitherSide)
{
    ManualClock clock;
    auto physics = std::unique_ptr<PhysicsImpl>(new PhysicsImpl(1.0f, clock.function()));
    addShoebox(*physics, 1);
    {
        auto s = makeSource();
        physics->addSpatialiser(*s);
        EXPECT_EQ(s->registeredPhysics.load(), physics.get());
        // Destroyed without removeSpatialiser.
    }
    EXPECT_TRUE(physics->roomManager->spatialisers.empty());
    physics->update(); // would touch the destroyed source

    auto kept = makeSource();
    physics->addSpatialiser(*kept);
    physics->removeSpatialiser(*kept);
    EXPECT_EQ(kept->registeredPhysics.load(), nullptr);
    physics->removeSpatialiser(*kept); // not registered: nothing happens

    physics->addSpatialiser(*kept);
    // Starting over also releases the sources, so kept has to be registered again before the last
    // check.
    physics->initObjectMap(1.0f);
    EXPECT_EQ(kept->registeredPhysics.load(), nullptr);
    physics->addSpatialiser(*kept);
    // Here the physics object goes first and must clear the pointer, or kept would be left
    // pointing at a destroyed object.
    physics.reset();
    EXPECT_EQ(kept->registeredPhysics.load(), nullptr);
}

// The physics object hears the audio listener it is registered with.
TEST(Physics, ListenerPositionReachesTheSearch)
{
    ManualClock clock;
    PhysicsImpl physics(1.0f, clock.function());
    AudioListenerImpl listener(340.0f, 1.0f);
    listener.registerPhysics(&physics);
    listener.updatePosition(ZvVector { 1.0f, 0.5f, -1.0f });
    // A quarter turn about y: 0.7071 is the sine and cosine of half the angle, 45 degrees.
    listener.updateRotation(ZvQuat { 0.0f, 0.70710678f, 0.0f, 0.70710678f });
    physics.update();
    EXPECT_EQ(physics.roomManager->listenerPosition.x, 1.0f);
    EXPECT_EQ(physics.roomManager->listenerPosition.z, -1.0f);
    EXPECT_EQ(physics.roomManager->listenerOrientation.y, 0.70710678f);
    listener.deregisterPhysics(&physics);
}

} // namespace

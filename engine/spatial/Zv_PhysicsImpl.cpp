/*
 * Runs the room model for several threads behind two locks. Room setters write into a pending
 * record per room; update moves those records into the room manager, hands it the latest listener
 * pose and lets it search. The mutex guards the manager and the applying list, pendingLock the
 * pending list, and code that needs both takes the mutex first, so the two can't deadlock. A room
 * has to be added before its setters accept changes.
 */
#include "engine/spatial/Zv_PhysicsImpl.h"

#include <algorithm>
#include <utility>

#include "engine/core/Zv_MakeUnique.h"
#include "engine/spatial/Zv_SpatialiserImpl.h"

namespace ZEV {

Physics::~Physics() = default;

// The listener side of a physics object, for the audio listener's broadcasts.
AudioListenerImpl::Listener* listenerSideOf(Physics* physics) { return static_cast<PhysicsImpl*>(physics); }

// Members initialise in declaration order, so the manager gets a copy of the clock before the move
// empties clockIn. Declaring clock ahead of roomManager would hand the manager a moved-from clock.
PhysicsImpl::PhysicsImpl(float worldScale, RoomManager::Clock clockIn)
    : roomManager(ZEV::make_unique<RoomManager>(worldScale, clockIn))
    , clock(std::move(clockIn))
{
}

PhysicsImpl::~PhysicsImpl()
{
    std::lock_guard<std::mutex> lock(mutex);
    forgetAllSpatialisers();
}

void PhysicsImpl::forgetAllSpatialisers()
{
    for (SpatialiserImpl* s : roomManager->spatialisers) {
        // The link is cleared only if it still names this object, so one that now names another
        // physics object is kept. A failed exchange overwrites self, hence a fresh one for each
        // spatialiser.
        PhysicsImpl* self = this;
        s->registeredPhysics.compare_exchange_strong(self, nullptr);
    }
}

void PhysicsImpl::update()
{
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return; // another thread is updating or registering; try again next block
    applyPendingRoomChanges();
    roomManager->setListenerPosition(listenerPosition.load());
    roomManager->setListenerOrientation(listenerOrientation.load());
    roomManager->update();
}

// Copies the records out under pendingLock and calls the manager after releasing it, so a setter
// is turned away just for the length of the copy. The caller holds the mutex.
void PhysicsImpl::applyPendingRoomChanges()
{
    {
        std::unique_lock<std::mutex> small(pendingLock, std::try_to_lock);
        if (!small.owns_lock())
            return; // a setter is copying its change in; the next update takes it
        applying.clear();
        for (PendingRoomChange& change : pending) {
            if (!change.any())
                continue;
            applying.push_back(change); // within the capacity kept by addRoom
            // The emptied record stays in the list because setters look their room up there. The
            // reset sets its id to 0, so the id comes back from the copy.
            change = PendingRoomChange {};
            change.roomId = applying.back().roomId;
        }
    }
    RoomManager& rm = *roomManager;
    // Properties go in before the partial levels, so levels recorded after a whole record land on
    // top of it. setRoomProperties then setRoomAbsorption applies both; in the reverse order the
    // absorption is dropped.
    for (PendingRoomChange const& c : applying) {
        if (c.hasGeometry)
            rm.setRoomCentre(c.roomId, c.centre, c.forward, c.up, c.dimensions);
        if (c.hasProperties)
            rm.setRoomProperties(c.roomId, c.properties);
        if (c.hasAbsorption)
            rm.setRoomAbsorption(c.roomId, c.reflectionLevel, c.hfCutLevel);
        if (c.hasSurfaceLevels)
            rm.setRoomSurfaceAbsorption(c.roomId, c.surfaceLevels[0], c.surfaceLevels[1], c.surfaceLevels[2],
                                        c.surfaceLevels[3], c.surfaceLevels[4], c.surfaceLevels[5]);
    }
}

PhysicsImpl::PendingRoomChange* PhysicsImpl::findPending(int roomId)
{
    for (PendingRoomChange& change : pending)
        if (change.roomId == roomId)
            return &change;
    return nullptr;
}

int PhysicsImpl::addSpatialiser(Spatialiser& spatialiser)
{
    auto& s = static_cast<SpatialiserImpl&>(spatialiser);
    std::lock_guard<std::mutex> lock(mutex);
    roomManager->addSpatialiser(s);
    s.registeredPhysics.store(this);
    return 0;
}

int PhysicsImpl::removeSpatialiser(Spatialiser& spatialiser)
{
    auto& s = static_cast<SpatialiserImpl&>(spatialiser);
    std::lock_guard<std::mutex> lock(mutex);
    roomManager->removeSpatialiser(s);
    PhysicsImpl* self = this;
    s.registeredPhysics.compare_exchange_strong(self, nullptr);
    return 0;
}

int PhysicsImpl::addRoom(int roomId)
{
    std::lock_guard<std::mutex> lock(mutex);
    int const status = roomManager->addRoom(roomId);
    std::lock_guard<std::mutex> small(pendingLock);
    // Adding an id again keeps its one record and the changes waiting in it.
    if (!findPending(roomId)) {
        PendingRoomChange change;
        change.roomId = roomId;
        pending.push_back(change);
        // Growing here, off the audio threads, spares update an allocation even when every room
        // has a change.
        applying.reserve(pending.size());
    }
    return status;
}

int PhysicsImpl::removeRoom(int roomId)
{
    std::lock_guard<std::mutex> lock(mutex);
    int const status = roomManager->removeRoom(roomId);
    std::lock_guard<std::mutex> small(pendingLock);
    // Dropping the record discards changes not yet applied, and later setters for this id return
    // kNoSuchRoom.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [roomId](PendingRoomChange const& c) { return c.roomId == roomId; }),
                  pending.end());
    return status;
}

void PhysicsImpl::initObjectMap(float worldScale)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The links are cut before the old manager goes, because its list is what names the registered
    // spatialisers.
    forgetAllSpatialisers();
    roomManager = ZEV::make_unique<RoomManager>(worldScale, clock);
    std::lock_guard<std::mutex> small(pendingLock);
    pending.clear();
}

// The room setters: only the pending record, under the small lock.

template <typename Record> int PhysicsImpl::recordPending(int roomId, Record record)
{
    std::unique_lock<std::mutex> small(pendingLock, std::try_to_lock);
    if (!small.owns_lock())
        return kBusy;
    PendingRoomChange* change = findPending(roomId);
    if (!change)
        return RoomManager::kNoSuchRoom;
    // Runs with the lock held, so it should do no more than copy values. The 0 below means stored,
    // not yet applied.
    record(*change);
    return 0;
}

int PhysicsImpl::setRoomCentre(int roomId, ZvVector centre, ZvVector forward, ZvVector up, ZvVector dimensions)
{
    return recordPending(roomId, [&](PendingRoomChange& change) {
        change.hasGeometry = true;
        change.centre = centre;
        change.forward = forward;
        change.up = up;
        change.dimensions = dimensions;
    });
}

int PhysicsImpl::setRoomProperties(int roomId, RoomProperties properties)
{
    return recordPending(roomId, [&](PendingRoomChange& change) {
        change.hasProperties = true;
        change.properties = properties;
        change.hasAbsorption = false;
        change.hasSurfaceLevels = false;
    });
}

int PhysicsImpl::setRoomAbsorption(int roomId, float reflectionLevel, float hfCutLevel)
{
    return recordPending(roomId, [&](PendingRoomChange& change) {
        change.hasAbsorption = true;
        change.reflectionLevel = reflectionLevel;
        change.hfCutLevel = hfCutLevel;
    });
}

int PhysicsImpl::setRoomSurfaceAbsorption(int roomId, float f0, float f1, float f2, float f3, float f4, float f5)
{
    return recordPending(roomId, [&](PendingRoomChange& change) {
        change.hasSurfaceLevels = true;
        float const levels[6] = { f0, f1, f2, f3, f4, f5 };
        std::copy(levels, levels + 6, change.surfaceLevels);
    });
}

} // namespace ZEV

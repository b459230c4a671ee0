#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Zv_AudioBufferList.h"
#include "engine/spatial/Zv_AudioListenerImpl.h"
#include "engine/spatial/Zv_Physics.h"
#include "engine/spatial/Zv_PublishedValue.h"
#include "engine/spatial/Zv_RoomManager.h"

namespace ZEV {

class SpatialiserImpl;

// The engine's room model (see Physics). Several audio threads call update
// and the room setters; none of them ever waits for another:
// - update takes the mutex with try_lock and skips the round when it is
//   held (a pending registration keeps the manager dirty for the next one);
// - the room setters only write a pending record per room, under a small
//   lock taken with try_lock (-9 when busy); update applies the records
//   before it searches;
// - the listener callbacks publish the listener lock-free.
// Registration and adding or removing rooms take both locks blocking: they
// run off the audio threads.
class PhysicsImpl : public Physics, public AudioListenerImpl::Listener {
public:
    static constexpr int kBusy = -9;

    explicit PhysicsImpl(float worldScale, RoomManager::Clock clock = &RoomManager::steadyNow);
    // Spatialisers still registered forget this object.
    ~PhysicsImpl() override;
    PhysicsImpl(PhysicsImpl const&) = delete;
    PhysicsImpl& operator=(PhysicsImpl const&) = delete;

    void update() override;
    void setGlobalReflectionComplexity(ReflectionComplexity) override {}
    // The spatialiser must be a SpatialiserImpl. Registering records this
    // object in it, so that its destructor can remove one still registered.
    int addSpatialiser(Spatialiser& spatialiser) override;
    // Returns once no update uses the spatialiser any more.
    int removeSpatialiser(Spatialiser& spatialiser) override;
    int setRoomAbsorption(int roomId, float reflectionLevel, float hfCutLevel) override;
    int setRoomSurfaceAbsorption(int roomId, float f0, float f1, float f2, float f3, float f4, float f5) override;
    int addRoom(int roomId) override;
    int removeRoom(int roomId) override;
    int setRoomCentre(int roomId, ZvVector centre, ZvVector forward, ZvVector up, ZvVector dimensions) override;
    int setRoomProperties(int roomId, RoomProperties properties) override;

    void onListenerPositionChange(ZvVector position) override { listenerPosition.store(position); }
    void onListenerRotationChange(ZvQuat rotation) override { listenerOrientation.store(rotation); }

    // Drops every room and registration.
    void initObjectMap(float worldScale);
    int processErMasterAndMix(float*, int) { return -4; }
    int processErMasterAndMix(float*, float*, int) { return -4; }
    void writeToErMasterBuffer(AudioBufferList&, int, bool) {}

    // A room's changes waiting for the next update.
    struct PendingRoomChange {
        int roomId = 0;
        bool hasGeometry = false;
        ZvVector centre, forward, up, dimensions;
        bool hasProperties = false; // a whole record; replaces earlier partial changes
        RoomProperties properties;
        bool hasAbsorption = false;
        float reflectionLevel = 0.0f, hfCutLevel = 0.0f;
        bool hasSurfaceLevels = false;
        float surfaceLevels[6] = {};
        bool any() const { return hasGeometry || hasProperties || hasAbsorption || hasSurfaceLevels; }
    };

    std::unique_ptr<RoomManager> roomManager;
    std::mutex mutex;
    std::mutex pendingLock;
    std::vector<PendingRoomChange> pending;  // one per room, under pendingLock
    std::vector<PendingRoomChange> applying; // under mutex; capacity kept at pending's size
    PublishedValue<ZvVector> listenerPosition { ZvVector { 0.0f, 0.0f, 0.0f } };
    PublishedValue<ZvQuat> listenerOrientation { ZvQuat { 0.0f, 0.0f, 0.0f, 1.0f } };
    RoomManager::Clock clock;

private:
    // With pendingLock held.
    PendingRoomChange* findPending(int roomId);
    // Runs record(change) on the room's pending record under the small lock,
    // taken without waiting: kBusy when it is held, kNoSuchRoom for an
    // unknown room, else 0.
    template <typename Record> int recordPending(int roomId, Record record);
    void applyPendingRoomChanges();
    void forgetAllSpatialisers();
};

} // namespace ZEV

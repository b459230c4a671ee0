#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/core/Zv_Types.h"
#include "engine/spatial/Zv_ImageSourceSearch.h"
#include "engine/spatial/Zv_Room.h"
#include "engine/spatial/Zv_RoomProperties.h"

namespace ZEV {

class SpatialiserImpl;

// The rooms, the registered spatialisers and the image-source search that
// joins them. Not thread-safe: PhysicsImpl runs it under its mutex.
class RoomManager {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // The clock of the 30 ms throttle; tests pass their own.
    using Clock = std::function<TimePoint()>;

    static constexpr int kNoSuchRoom = -8;
    static constexpr int kThrottleMs = 30;

    static TimePoint steadyNow() { return std::chrono::steady_clock::now(); }

    explicit RoomManager(float worldScale, Clock clock = &steadyNow);
    RoomManager(RoomManager const&) = delete;
    RoomManager& operator=(RoomManager const&) = delete;

    // A round hands every registered spatialiser with reflections on the
    // image sources of its room. A round starts at most every 30 ms (at once
    // while dirty) and is spread over the calls of the next 30 ms: each call
    // visits the spatialisers due by then (at least one), so no single call
    // carries a whole round. After a registration the call runs the round
    // to its end, so the new spatialiser is served at once.
    int update();

    // An existing id changes nothing. Always 0.
    int addRoom(int id);
    bool doesRoomAlreadyExist(int id) const;
    // 0, or -8. The other rooms keep their order.
    int removeRoom(int id);
    int setRoomCentre(int id, ZvVector centre, ZvVector forward, ZvVector up, ZvVector dimensions);
    int setRoomProperties(int id, RoomProperties properties);
    // Change the stored properties: the detection distance, already
    // scaled, is not scaled again.
    int setRoomAbsorption(int id, float reflectionLevel, float hfCutLevel);
    int setRoomSurfaceAbsorption(int id, float f0, float f1, float f2, float f3, float f4, float f5);

    // Registering marks the manager dirty (a second registration keeps one
    // entry); removing keeps the others in order. Both return 0.
    int addSpatialiser(SpatialiserImpl& spatialiser);
    int removeSpatialiser(SpatialiserImpl& spatialiser);

    void setListenerPosition(ZvVector p) { listenerPosition = p; }
    void setListenerOrientation(ZvQuat q) { listenerOrientation = q; }

    Room* findRoom(int id);

    float scale;
    ZvVector listenerPosition { 0.0f, 0.0f, 0.0f };
    ZvQuat listenerOrientation { 0.0f, 0.0f, 0.0f, 1.0f }; // stored, not used
    std::vector<Room> rooms;
    std::vector<SpatialiserImpl*> spatialisers; // not owned
    Clock clock;
    TimePoint lastUpdate;
    Hoers hoers;
    bool dirty = true;
    // The running round: started at lastUpdate, the spatialisers before
    // roundCursor visited.
    bool roundInProgress = false;
    std::size_t roundCursor = 0;

private:
    // What the search takes from a spatialiser, read once per update.
    struct Seeds {
        ZvVector position;
        float level, hfCut;
        int order, maxNumReflections;
    };
    void searchInto(SpatialiserImpl& s, Room& room, Seeds const& seeds, bool roomGainFollowsEnable);
    void visit(SpatialiserImpl& s);
    long long elapsedMs(TimePoint now) const;
    void beginRound(TimePoint now);
    // The end of the share of the round due by now.
    std::size_t dueBy(TimePoint now) const;
    // Visits up to the end-th spatialiser; ends the round at the list's end.
    void visitUpTo(std::size_t end);
};

} // namespace ZEV

/*
 * Runs the room side of the early reflections: update walks the registered spatialisers in rounds,
 * tests each against its rooms, searches for image sources and hands the result to the
 * spatialiser. The setters look a room up by id and change it in place, so the next visit works
 * with the new values. The state of a round is lastUpdate, roundCursor and roundInProgress, which
 * removeSpatialiser has to keep in step with the list.
 */
#include "engine/spatial/Zv_RoomManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_SpatialiserImpl.h"

namespace ZEV {

// The clock member has to be initialised before lastUpdate, which calls it. A world scale of 2
// gives a scale of 0.5.
RoomManager::RoomManager(float worldScale, Clock clockIn)
    : scale(1.0f / worldScale)
    , clock(std::move(clockIn))
    , lastUpdate(clock())
{
}

Room* RoomManager::findRoom(int id)
{
    for (Room& room : rooms)
        if (room.getRoomID() == id)
            return &room;
    return nullptr;
}

bool RoomManager::doesRoomAlreadyExist(int id) const
{
    return std::any_of(rooms.begin(), rooms.end(), [id](Room const& r) { return r.getRoomID() == id; });
}

int RoomManager::addRoom(int id)
{
    if (doesRoomAlreadyExist(id))
        return 0;
    // Growing or erasing the vector moves rooms, so a pointer from findRoom holds only until the
    // next addRoom or removeRoom.
    rooms.emplace_back();
    rooms.back().setRoomId(id);
    return 0;
}

int RoomManager::removeRoom(int id)
{
    auto const it = std::find_if(rooms.begin(), rooms.end(), [id](Room const& r) { return r.getRoomID() == id; });
    if (it == rooms.end())
        return kNoSuchRoom;
    rooms.erase(it);
    return 0;
}

int RoomManager::setRoomCentre(int id, ZvVector centre, ZvVector forward, ZvVector up, ZvVector dimensions)
{
    Room* room = findRoom(id);
    if (!room)
        return kNoSuchRoom;
    // A negative dimension counts by its size: with a world scale of 2, -8 becomes 4.
    ZvVector const size { std::fabs(dimensions.x) * scale, std::fabs(dimensions.y) * scale,
                          std::fabs(dimensions.z) * scale };
    // The depth axis is the reverse of forward, so wall 4, whose normal is -D, faces forward and
    // wall 2 faces back.
    room->updateRoomObjectGeometry(centre * scale, forward * -1.0f, up, size);
    return 0;
}

int RoomManager::setRoomProperties(int id, RoomProperties properties)
{
    Room* room = findRoom(id);
    if (!room)
        return kNoSuchRoom;
    room->setRoomProperties(properties, scale);
    return 0;
}

int RoomManager::setRoomAbsorption(int id, float reflectionLevel, float hfCutLevel)
{
    Room* room = findRoom(id);
    if (!room)
        return kNoSuchRoom;
    RoomProperties p = room->getRoomProperties();
    p.hfCutLevel = hfCutLevel;
    p.reflectionLevel = reflectionLevel;
    room->setRoomProperties(p, 1.0f); // the stored detection distance is already scaled
    return 0;
}

int RoomManager::setRoomSurfaceAbsorption(int id, float f0, float f1, float f2, float f3, float f4, float f5)
{
    Room* room = findRoom(id);
    if (!room)
        return kNoSuchRoom;
    RoomProperties p = room->getRoomProperties();
    // The arguments come in wall order 1, 3, 2, 4, 0, 5, unlike the fields of the struct; by their
    // normals these are -R, +R, +D, -D, +U and -U.
    p.levelSurface1 = f0;
    p.levelSurface3 = f1;
    p.levelSurface2 = f2;
    p.levelSurface4 = f3;
    p.levelSurface0 = f4;
    p.levelSurface5 = f5;
    room->setRoomProperties(p, 1.0f);
    return 0;
}

int RoomManager::addSpatialiser(SpatialiserImpl& s)
{
    if (std::find(spatialisers.begin(), spatialisers.end(), &s) == spatialisers.end())
        spatialisers.push_back(&s);
    dirty = true;
    return 0;
}

int RoomManager::removeSpatialiser(SpatialiserImpl& s)
{
    auto const it = std::find(spatialisers.begin(), spatialisers.end(), &s);
    if (it == spatialisers.end())
        return 0;
    // One already visited in the running round moves the cursor back with
    // the others, so that none is skipped.
    if (std::size_t(it - spatialisers.begin()) < roundCursor)
        --roundCursor;
    spatialisers.erase(it);
    // With the cursor at 2 of three entries, removing the last one leaves nothing to visit, so the
    // round ends here.
    if (roundInProgress && roundCursor >= spatialisers.size())
        roundInProgress = false;
    return 0;
}

void RoomManager::searchInto(SpatialiserImpl& s, Room& room, Seeds const& seeds, bool roomGainFollowsEnable)
{
    hoers.processHOERs(seeds.position, seeds.order, seeds.maxNumReflections, seeds.level, seeds.hfCut,
                       listenerPosition, room.getRoomSurfacePointers(), Room::kNumWalls);
    int count = 0;
    ReflectionInfo* reflections = hoers.getReflections(&count);
    // Under auto-detection a disabled room still sends its points, but at gain 0; for an assigned
    // room the enable flag is not consulted.
    float const gain = !roomGainFollowsEnable || room.getIsEnabled() ? room.getInsideWeight() : 0.0f;
    s.setImagePoints(reflections, count, gain);
}

long long RoomManager::elapsedMs(TimePoint now) const
{
    // Truncates to whole milliseconds, so 30.9 ms counts as 30 and the throttle opens at 31.
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - lastUpdate).count();
}

void RoomManager::beginRound(TimePoint now)
{
    lastUpdate = now;
    roundCursor = 0;
    roundInProgress = true;
}

std::size_t RoomManager::dueBy(TimePoint now) const
{
    std::chrono::duration<double> const elapsed = now - lastUpdate;
    // After 16 ms with 10 spatialisers the share is 0.53 and 5 are due. The lower bound of 0 keeps
    // a clock that ran backwards from giving a negative count.
    double const share = elapsed.count() / (1e-3 * kThrottleMs);
    std::size_t const count = spatialisers.size();
    std::size_t const due = share >= 1.0 ? count : std::size_t(double(count) * std::max(share, 0.0));
    return std::max(due, roundCursor + 1); // a frozen clock still makes progress
}

void RoomManager::visitUpTo(std::size_t end)
{
    // dueBy can answer one past the end, for instance 1 for an empty list, which then ends the
    // round at once.
    end = std::min(end, spatialisers.size());
    while (roundCursor < end)
        visit(*spatialisers[roundCursor++]);
    if (roundCursor >= spatialisers.size())
        roundInProgress = false;
}

int RoomManager::update()
{
    TimePoint const now = clock();
    bool const registered = dirty;
    if (!roundInProgress) {
        if (elapsedMs(now) <= kThrottleMs && !registered)
            return 0;
        beginRound(now);
    }
    dirty = false;
    // A registration is served at once: the round runs to its end.
    visitUpTo(registered ? spatialisers.size() : dueBy(now));
    // A round that ended late hands straight over to the next one.
    if (!roundInProgress && elapsedMs(now) > kThrottleMs) {
        // A call 45 ms into a round finishes it and starts the next from the same clock reading,
        // where the share is 0 and one spatialiser is visited.
        beginRound(now);
        visitUpTo(dueBy(now));
    }
    return 0;
}

void RoomManager::visit(SpatialiserImpl& s)
{
    if (!s.areReflectionsOn())
        return;
    Seeds const seeds { s.getPosition(), s.getReflectionLevel(), s.getHfReflectionCut(), s.getReflectionOrder(),
                        s.getMaxNumReflections() };
    ZvVector const& position = seeds.position;
    if (s.isAutoDetectOn()) {
        // Every room is visited: with several, the last one decides.
        for (Room& room : rooms) {
            // The test also sets the inside weight that searchInto reads, so it has to come first.
            if (room.isSourceListenerInside(position, listenerPosition)) {
                searchInto(s, room, seeds, true);
                s.assignDetectedRoom(room.getRoomID());
            } else {
                s.setImagePoints(nullptr, 0, 0.0f);
                s.assignDetectedRoom(0);
            }
        }
    } else {
        // Outside its assigned room a source keeps its previous points.
        Room* room = findRoom(s.getAssignedRoomId());
        if (room && room->isSourceListenerInside(position, listenerPosition))
            searchInto(s, *room, seeds, false);
    }
}

} // namespace ZEV

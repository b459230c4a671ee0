#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Zv_Types.h"
#include "engine/spatial/Zv_RoomProperties.h"
#include "engine/spatial/Zv_Surface.h"

namespace ZEV {

// The twelve triangles (vertex indices) of the eight-vertex box mesh each wall carries.
constexpr int ZEV_CUBE_TRIANGLES[36] = { 4, 3, 7, 1, 2, 3, 2, 1, 4, 1, 3, 4, 2, 0, 5, 3, 2, 5,
                                         0, 3, 5, 0, 2, 6, 4, 0, 6, 2, 4, 6, 3, 0, 7, 0, 4, 7 };

// A shoebox room: six flat wall surfaces placed as the faces of a box with a
// centre, a depth axis D, an up axis U and dimensions, the room's acoustic
// properties, and a test of whether a source and a listener are near enough
// to hear its reflections.
//
// Walls in the room's axes R = normalise(U x D), U and D (outward normal, up):
// 0 (+U, -D), 1 (-R, +U), 2 (+D, +U), 3 (+R, +U), 4 (-D, +U), 5 (-U, +D).
//
// A room owns its walls exclusively: it moves (the walls go with it) but is
// never copied.
class Room {
public:
    static int const kNumWalls = 6;

    Room();
    ~Room();
    Room(Room const&) = delete;
    Room& operator=(Room const&) = delete;
    Room(Room&&) noexcept;
    Room& operator=(Room&&) noexcept;

    void updateRoomObjectGeometry(ZvVector centre, ZvVector depthAxis, ZvVector up, ZvVector dimensions);
    // Clamps the levels and scales the detection distance by scale.
    void setRoomProperties(RoomProperties p, float scale);
    // As stored: clamped, with the detection distance already scaled.
    RoomProperties getRoomProperties() const { return properties; }

    // Also sets the inside weight: 1 at the room, falling to 0 at the
    // detection distance outside a box twice the room's size.
    bool isSourceListenerInside(ZvVector const& source, ZvVector const& listener);
    float getInsideWeight() const { return insideWeight; }

    // The six walls in wall order.
    Surface** getRoomSurfacePointers();

    void setRoomId(int id) { roomId = id; }
    int getRoomID() const { return roomId; }
    void setIsEnabled(bool on) { isEnabled = on; }
    bool getIsEnabled() const { return isEnabled; }

private:
    // One heap block, so moving a room never moves a wall.
    struct Walls {
        Surface surfaces[kNumWalls];
        Surface* pointers[kNumWalls];
    };

    float insideWeight = 0.0f;
    RoomProperties properties;
    int32_t roomId = -1;
    ZvVector faceNormals[kNumWalls];
    ZvVector faceUps[kNumWalls];
    std::unique_ptr<Walls> walls;
    bool isEnabled = true;
    ZvVector dimensions, centre, depthAxis, upAxis;
    float rotation[9] = {};
};

} // namespace ZEV

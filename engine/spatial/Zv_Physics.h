#pragma once
#include <cstdint>

#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"
#include "engine/spatial/Zv_RoomProperties.h"

namespace ZEV {

class Spatialiser;

// Kept for the interface; the engine does not interpret it.
enum class ReflectionComplexity : int32_t {};

// The room model: rooms, and the spatialisers that take their early
// reflections from them. update (called every block) recomputes the image
// sources at most every 30 ms, and at once after a registration.
// Status codes: 0 success, -8 no room with that id, -9 the room model was
// busy and the change was not taken (call again, e.g. next block).
class ZEV_EXPORT Physics {
public:
    virtual ~Physics();

    virtual void update() = 0;
    virtual void setGlobalReflectionComplexity(ReflectionComplexity complexity) = 0;
    virtual int addSpatialiser(Spatialiser& spatialiser) = 0;
    virtual int removeSpatialiser(Spatialiser& spatialiser) = 0;
    virtual int setRoomAbsorption(int roomId, float reflectionLevel, float hfCutLevel) = 0;
    // Wall levels in the order walls 1, 3, 2, 4, 0, 5.
    virtual int setRoomSurfaceAbsorption(int roomId, float f0, float f1, float f2, float f3, float f4, float f5) = 0;
    virtual int addRoom(int roomId) = 0;
    virtual int removeRoom(int roomId) = 0;
    virtual int setRoomCentre(int roomId, ZvVector centre, ZvVector forward, ZvVector up, ZvVector dimensions) = 0;
    virtual int setRoomProperties(int roomId, RoomProperties properties) = 0;
};

} // namespace ZEV

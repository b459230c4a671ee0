#pragma once

namespace ZEV {

// Acoustic properties of a room, handed to the room model by value.
// Wall levels are listed in the order walls 0, 5, 3, 2, 1, 4.
struct RoomProperties {
    float hfCutLevel = 0.0f;      // given to every wall, 0..1
    float reflectionLevel = 0.0f; // multiplied into every wall's level, 0..2
    float levelSurface0 = 1.0f;   // each wall's own level, 0..1
    float levelSurface5 = 1.0f;
    float levelSurface3 = 1.0f;
    float levelSurface2 = 1.0f;
    float levelSurface1 = 1.0f;
    float levelSurface4 = 1.0f;
    float detectionDistance = 1.0f; // distance scale of the inside test
    float occlusionLevel = 0.3f;    // given to every wall, not clamped
};

} // namespace ZEV

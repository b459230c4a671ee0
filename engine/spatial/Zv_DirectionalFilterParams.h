#pragma once
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Directivity of a source: its facing, cone and strength. The defaults are
// the state of a new source: facing +z, a cone of 150 degrees, full level.
struct DirectionalFilterParams {
    ZvQuat orientation { 0.0f, 0.0f, 0.0f, 1.0f }; // kept for the owner; the filter uses forward
    float level = 1.0f;                           // 0 no attenuation .. 1 strongest
    float frequencyScale = 1.0f;                  // divides the 2 kHz shelf frequency
    float coneAngle = 150.01f;                    // full opening, degrees
    ZvVector toListener { 0.0f, 0.0f, 1.0f };     // listener position minus source position
    ZvVector forward { 0.0f, 0.0f, 1.0f };        // (0, 0, 1) rotated by orientation
};

} // namespace ZEV

#pragma once
#include <cstdint>

namespace ZEV {

// Told to the video renderer when a spatialiser instance comes (0) or goes (1).
struct SpatialiserState {
    uint32_t state;   // 0 created, 1 destroyed; 2 marks an empty slot
    int16_t instance; // UI instance number, -1 none
};

} // namespace ZEV

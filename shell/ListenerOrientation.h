#pragma once
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Listener angles in degrees: roll about z, pitch about x, yaw about y.
struct RollPitchYaw {
    float roll = 0.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
};

} // namespace ZEV

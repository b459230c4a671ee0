#pragma once
// The turn of a yaw, pitch and roll in radians, as the suite's plug-ins
// define it: yaw about the y axis, then minus pitch about x, then minus roll
// about z (the Hamilton product of the three half-angle quaternions),
// {x, y, z, w}. Each caller converts its degrees with its own constant.
#include "engine/core/Zv_Types.h"

#include <cmath>

namespace ZEV {

inline ZvQuat quatFromYawPitchRoll(float yaw, float pitch, float roll)
{
    const float cy = std::cos(0.5f * yaw), sy = std::sin(0.5f * yaw);
    const float cp = std::cos(-0.5f * pitch), sp = std::sin(-0.5f * pitch);
    const float cr = std::cos(-0.5f * roll), sr = std::sin(-0.5f * roll);
    ZvQuat q;
    q.x = cy * sp * cr + sy * cp * sr;
    q.y = sy * cp * cr - cy * sp * sr;
    q.z = cy * cp * sr - sy * sp * cr;
    q.w = cy * cp * cr + sy * sp * sr;
    return q;
}

} // namespace ZEV

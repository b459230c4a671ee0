#pragma once
#include "engine/spatial/Zv_DirectionalFilterParams.h"

#include <cmath>

namespace ZEV {

// Yaw and pitch (radians) that turn the light-ray arrow and cone to a
// source's orientation; near the poles the yaw comes from the y turn alone.
struct LightRayDirection {
    float yaw = 0.0f;
    float pitch = 0.0f;

    static LightRayDirection fromOrientation(ZvQuat const& q)
    {
        LightRayDirection d;
        float const t = q.x * q.w - q.y * q.z;
        if (std::fabs(t) > 0.49f) {
            d.yaw = -std::copysign(std::fabs(2.0f * std::atan2(q.y, q.w)), t);
            d.pitch = std::copysign(1.5707964f, t);
        } else {
            d.yaw = -std::atan2(q.z * q.x + q.w * q.y, 0.5f - (q.y * q.y + q.x * q.x));
            d.pitch = std::asin(2.0f * t);
        }
        return d;
    }
};

} // namespace ZEV

#include "shell/ListenerAngles.h"

#include <cmath>

#include "engine/core/Zv_QuatMath.h"

namespace ZEV {

namespace {
// Degrees to radians, in single precision; radians go back by dividing.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kHalfPi = 1.57079633f;
// Beyond this |x*w - y*z| the pitch counts as straight up or down.
constexpr float kPoleThreshold = 0.49f;
} // namespace

RollPitchYaw rollPitchYawOf(ZvQuat q)
{
    float const t = q.x * q.w - q.y * q.z;
    float pitch;
    float yaw;
    if (std::fabs(t) > kPoleThreshold) {
        pitch = std::copysign(kHalfPi, t);
        yaw = std::copysign(2.0f * std::atan2(q.y, q.w), t);
    } else {
        pitch = std::asin(2.0f * t);
        yaw = std::atan2(q.x * q.z + q.y * q.w, 0.5f - q.x * q.x - q.y * q.y);
    }
    float const roll = std::atan2(q.x * q.y + q.z * q.w, 0.5f - q.x * q.x - q.z * q.z);
    return { roll / kRadiansPerDegree, pitch / kRadiansPerDegree, yaw / kRadiansPerDegree };
}

ZvQuat quatOf(RollPitchYaw angles)
{
    return quatFromEulerRadians(angles.pitch * kRadiansPerDegree, angles.yaw * kRadiansPerDegree,
        angles.roll * kRadiansPerDegree);
}

} // namespace ZEV

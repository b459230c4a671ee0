/*
 * Converts between quaternions and roll, pitch and yaw in degrees. quatOf composes yaw about y,
 * pitch about x and roll about z, and away from the poles rollPitchYawOf undoes that for a unit
 * quaternion.
 */
#include "shell/ListenerOrientation.h"

#include <cmath>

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
    // For a unit quaternion 2t is the sine of the pitch. Near the poles both arguments of the
    // general yaw formula shrink to zero, and rounding could push 2t past 1, where asin gives NaN.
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
    float const halfRoll = 0.5f * angles.roll * kRadiansPerDegree;
    float const halfPitch = 0.5f * angles.pitch * kRadiansPerDegree;
    float const halfYaw = 0.5f * angles.yaw * kRadiansPerDegree;
    float const cr = std::cos(halfRoll), sr = std::sin(halfRoll);
    float const cp = std::cos(halfPitch), sp = std::sin(halfPitch);
    float const cy = std::cos(halfYaw), sy = std::sin(halfYaw);
    ZvQuat q;
    // A pitch of 90 alone has sp = cp = 0.7071, so x = w = 0.7071, which rollPitchYawOf sees as t
    // = 0.5.
    q.x = cy * sp * cr + sy * cp * sr;
    q.y = sy * cp * cr - cy * sp * sr;
    q.z = cy * cp * sr - sy * sp * cr;
    q.w = cy * cp * cr + sy * sp * sr;
    return q;
}

} // namespace ZEV

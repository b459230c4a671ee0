#include "FieldRotation.h"

#include <cmath>

namespace ZEV {
namespace Formats {

float degreesToRadians(double degrees) { return static_cast<float>(degrees * 3.1415927410125732 / 180.0); }

ZvQuat fieldRotation(double yawDegrees, double pitchDegrees, double rollDegrees, bool yawOnly)
{
    const float yaw = degreesToRadians(yawDegrees);
    const float pitch = yawOnly ? 0.0f : degreesToRadians(pitchDegrees);
    const float roll = yawOnly ? 0.0f : degreesToRadians(rollDegrees);
    const float cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
    const float cp = std::cos(pitch * 0.5f), sp = -std::sin(pitch * 0.5f);
    const float cr = std::cos(roll * 0.5f), sr = -std::sin(roll * 0.5f);
    ZvQuat q;
    q.x = cy * sp * cr + sy * cp * sr;
    q.y = sy * cp * cr - cy * sp * sr;
    q.z = cy * cp * sr - sy * sp * cr;
    q.w = cy * cp * cr + sy * sp * sr;
    return q;
}

} // namespace Formats
} // namespace ZEV

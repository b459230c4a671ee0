/*
 * Turns yaw, pitch and roll in degrees into one rotation quaternion, with each angle converted to
 * float radians first.
 */
#include "converter/FieldRotation.h"

#include "framework/base/YawPitchRollQuat.h"

namespace ZEV {
namespace Formats {

float degreesToRadians(double degrees) { return static_cast<float>(degrees * 3.1415927410125732 / 180.0); }

ZvQuat fieldRotation(double yawDegrees, double pitchDegrees, double rollDegrees, bool yawOnly)
{
    const float yaw = degreesToRadians(yawDegrees);
    // Under yawOnly the pitch and roll arguments are ignored, whatever the host parameters hold.
    const float pitch = yawOnly ? 0.0f : degreesToRadians(pitchDegrees);
    const float roll = yawOnly ? 0.0f : degreesToRadians(rollDegrees);
    return quatFromYawPitchRoll(yaw, pitch, roll);
}

} // namespace Formats
} // namespace ZEV

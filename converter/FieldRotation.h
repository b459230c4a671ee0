#pragma once
// The sound-field rotation of Formshift's yaw, pitch and roll. No JUCE here.
#include "engine/core/Zv_Types.h"

namespace ZEV {
namespace Formats {

// Degrees to radians as the host parameters are read: in double precision
// with pi as a float would hold it, rounded to float at the end.
float degreesToRadians(double degrees);

// The Hamilton product Qy(yaw) . Qx(-pitch) . Qz(-roll) in the engine frame
// (x right, y up, z front); angles in degrees. yawOnly: pitch and roll count
// as zero.
ZvQuat fieldRotation(double yawDegrees, double pitchDegrees, double rollDegrees, bool yawOnly);

} // namespace Formats
} // namespace ZEV

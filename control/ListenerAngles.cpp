/*
 * Converts an orientation quaternion into roll, pitch and yaw in degrees, with a separate branch
 * near the poles.
 */
#include "control/ListenerAngles.h"

#include <cmath>

namespace ZEV {
namespace UI {
namespace {

double degrees(double radians) { return radians * 180.0 / M_PI; }
double sign(double value) { return value > 0.0 ? 1.0 : value < 0.0 ? -1.0 : 0.0; }

} // namespace

ListenerAngles listenerAnglesOf(ZvQuat q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    ListenerAngles angles;
    angles.roll = -degrees(std::atan2(x * y + w * z, 0.5 - (x * x + z * z)));
    const double t = x * w - y * z;
    // Twice t is the sine of the negated pitch, so the limit lies near 78.5 degrees; beyond it
    // pitch snaps to 90 either way.
    if (std::abs(t) > 0.49) {
        angles.pitch = -90.0 * sign(t);
        angles.yaw = sign(t) * std::abs(2.0 * degrees(std::atan2(y, w)));
    } else {
        angles.pitch = -degrees(std::asin(2.0 * t));
        angles.yaw = degrees(std::atan2(x * z + y * w, 0.5 - (x * x + y * y)));
    }
    return angles;
}

} // namespace UI
} // namespace ZEV

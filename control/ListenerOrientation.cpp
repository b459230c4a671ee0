/*
 * Applies one tick of the rule for who steers the listener, by setting the shell's source type and
 * then copying the orientation in the matching direction. Angles and quaternion either come from
 * the shell or go to it, and an Osc source is left in place.
 */
#include "control/ListenerOrientation.h"

#include "framework/base/YawPitchRollQuat.h"

#include <cmath>

namespace ZEV {
namespace Audio {

using SourceType = PluginShell::OrientationSourceType;

ZvQuat listenerQuatFromAngles(ListenerAngles angles)
{
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
    const float yaw = static_cast<float>(angles.yaw * kRadiansPerDegree);
    const float pitch = static_cast<float>(angles.pitch * kRadiansPerDegree);
    const float roll = static_cast<float>(angles.roll * kRadiansPerDegree);
    return quatFromYawPitchRoll(yaw, pitch, roll);
}

bool followListenerOrientation(PluginShellClient& shell, bool getFromVideo, ListenerParameters& parameters,
                               ZvQuat& listenerQuat)
{
    bool changed = false;
    if (getFromVideo) {
        if (shell.getOrientationSourceType() != SourceType::Osc)
            shell.setOrientationSourceType(SourceType::Video);
        ListenerAngles followed;
        followed.yaw = shell.getListenerYaw();
        followed.pitch = shell.getListenerPitch();
        followed.roll = shell.getListenerRoll();
        parameters.set(followed);
        // Taken from the shell directly and not rebuilt from the three angles.
        listenerQuat = shell.getListenerQuat();
        changed = true;
    } else if (shell.getOrientationSourceType() != SourceType::Osc) {
        shell.setOrientationSourceType(SourceType::Parameters);
    }
    // Asks the shell again, so a switch to Parameters made above acts in this same tick. With Osc
    // in charge and getFromVideo off, neither block runs and listenerQuat keeps the caller's
    // value.
    if (shell.getOrientationSourceType() == SourceType::Parameters) {
        const ZvQuat q = listenerQuatFromAngles(parameters.get());
        shell.setListenerQuat(q);
        listenerQuat = q;
        changed = true;
    }
    return changed;
}

} // namespace Audio
} // namespace ZEV

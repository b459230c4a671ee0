#include "ListenerOrientation.h"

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
    const float a = yaw / 2.0f;
    const float b = -pitch / 2.0f;
    const float g = -roll / 2.0f;
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    const float cg = std::cos(g), sg = std::sin(g);
    ZvQuat q;
    q.x = ca * sb * cg + sa * cb * sg;
    q.y = sa * cb * cg - ca * sb * sg;
    q.z = ca * cb * sg - sa * sb * cg;
    q.w = ca * cb * cg + sa * sb * sg;
    return q;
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
        listenerQuat = shell.getListenerQuat();
        changed = true;
    } else if (shell.getOrientationSourceType() != SourceType::Osc) {
        shell.setOrientationSourceType(SourceType::Parameters);
    }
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

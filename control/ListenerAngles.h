#pragma once
#include "engine/core/Zv_Types.h"

namespace ZEV {
namespace UI {

// Listener roll, pitch and yaw in degrees, as the sliders show them.
struct ListenerAngles {
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;
};

// The angles of an orientation quaternion; near straight up or down
// (|x w - y z| > 0.49) yaw comes from y and w alone.
ListenerAngles listenerAnglesOf(ZvQuat q);

} // namespace UI
} // namespace ZEV

#pragma once
#include "engine/core/Zv_Types.h"
#include "shell/ListenerOrientation.h"

namespace ZEV {

// The angles of a listener quaternion. Beyond about 78.5 degrees of pitch
// (|x*w - y*z| > 0.49) the pitch snaps to +-90 and the yaw is taken from
// y and w alone. A quaternion of all zeros gives three zeros.
RollPitchYaw rollPitchYawOf(ZvQuat q);

// The quaternion of yaw about y, then pitch about x, then roll about z
// (the product Qy(yaw) * Qx(pitch) * Qz(roll)).
ZvQuat quatOf(RollPitchYaw angles);

} // namespace ZEV

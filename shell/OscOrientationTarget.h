#pragma once
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Where a head tracker's orientation goes: the listener orientation shared
// by the process. Called on the OSC receive thread; implementations must
// neither block nor take the lock under which the listener is destroyed.
class OscOrientationTarget {
public:
    // False while another source drives the orientation: messages are ignored.
    virtual bool acceptsOscOrientation() const = 0;
    // The orientation becomes these four floats as received.
    virtual void setListenerQuat(ZvQuat orientation) = 0;
    // Replace one angle (degrees), keeping the other two.
    virtual void setListenerRoll(float degrees) = 0;
    virtual void setListenerPitch(float degrees) = 0;
    virtual void setListenerYaw(float degrees) = 0;

protected:
    ~OscOrientationTarget() = default;
};

} // namespace ZEV

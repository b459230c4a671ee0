/*
 * Turns a tracker's OSC messages into calls on the orientation target. The subscriber hands each
 * message to ProcessMessage, which passes it to processOscOrientation; that asks the target
 * whether it accepts input, picks a handler by address and reports argument errors.
 */
#include "shell/OscOrientationListener.h"

#include <oscpack/osc/OscException.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Zv_QuatMath.h"

namespace ZEV {

namespace {

enum class Angle { Roll, Pitch, Yaw };

void applyAngle(osc::ReceivedMessage const& message, Angle angle, OscOrientationTarget& target)
{
    float degrees = 0.0f;
    // EndMessage throws when arguments are left over, and a missing or non-float32 argument throws
    // too, so the target is called only after the whole message has been read.
    message.ArgumentStream() >> degrees >> osc::EndMessage;
    if (!std::isfinite(degrees))
        return;
    switch (angle) {
    case Angle::Roll: target.setListenerRoll(degrees); break;
    case Angle::Pitch: target.setListenerPitch(degrees); break;
    case Angle::Yaw: target.setListenerYaw(degrees); break;
    }
}

void applyQuat(osc::ReceivedMessage const& message, OscOrientationTarget& target)
{
    // Checking the count first makes a wrong number of arguments return quietly; four arguments of
    // the wrong type still throw to processOscOrientation.
    if (message.ArgumentCount() != 4)
        return;
    ZvQuat q;
    message.ArgumentStream() >> q.x >> q.y >> q.z >> q.w;
    // A tracker's orientation is used as a rotation, so only a unit
    // quaternion is stored; one without a usable norm is ignored.
    if (normalise(q))
        target.setListenerQuat(q);
}

} // namespace

void processOscOrientation(osc::ReceivedMessage const& message, OscOrientationTarget& target)
{
    // Asked before any parsing, so a message that arrives while another source is in control
    // prints no error either.
    if (!target.acceptsOscOrientation())
        return;
    char const* const address = message.AddressPattern();
    try {
        // The comparison is exact: OSC wildcards in the received address are not expanded, and an
        // unmatched address falls through without effect.
        if (std::strcmp(address, "/zev/listener/unityquat") == 0)
            applyQuat(message, target);
        else if (std::strcmp(address, "/zev/listener/r") == 0)
            applyAngle(message, Angle::Roll, target);
        else if (std::strcmp(address, "/zev/listener/p") == 0)
            applyAngle(message, Angle::Pitch, target);
        else if (std::strcmp(address, "/zev/listener/y") == 0)
            applyAngle(message, Angle::Yaw, target);
    } catch (osc::Exception const& e) {
        std::printf("error while parsing message: %s: %s\n", address, e.what());
        std::fflush(stdout);
    }
}

} // namespace ZEV

OscOrientationListener::OscOrientationListener(IpEndpointName tracker, ZEV::OscOrientationTarget& orientationTarget)
    : target(orientationTarget)
    , subscriber(tracker, kPrefix, kPeriod, this)
{
}

void OscOrientationListener::ProcessMessage(osc::ReceivedMessage const& message, IpEndpointName const&)
{
    ZEV::processOscOrientation(message, target);
}

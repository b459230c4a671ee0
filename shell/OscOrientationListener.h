#pragma once
#include "engine/core/Zv_Types.h"
#include "shell/OscOrientationTarget.h"
#include "shell/OscSubscriber.h"

#include <oscpack/ip/IpEndpointName.h>
#include <oscpack/osc/OscPacketListener.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <chrono>

namespace ZEV {

// Applies one tracker message to the target:
//   "/zev/listener/unityquat" x y z w (four float32), stored normalised;
//     a norm that is not finite or below 1e-6 is ignored
//   "/zev/listener/r", "/p", "/y" (one float32, degrees)
// Other addresses, a quaternion with other than four arguments and values
// that are not finite are ignored silently; other argument errors print
// "error while parsing message: <address>: <reason>".
void processOscOrientation(osc::ReceivedMessage const& message, OscOrientationTarget& target);

} // namespace ZEV

// Follows one head tracker: subscribes to it with the prefix "/zev/listener"
// and a period of 4000 ms, and applies every message it sends to the target.
// Destroying the listener stops and joins its receive thread.
class OscOrientationListener : public osc::OscPacketListener {
public:
    static constexpr char const* kPrefix = "/zev/listener";
    static constexpr std::chrono::milliseconds kPeriod { 4000 };

    OscOrientationListener(IpEndpointName tracker, ZEV::OscOrientationTarget& target);

    // Receive thread; the sender is not looked at.
    void ProcessMessage(osc::ReceivedMessage const& message, IpEndpointName const& sender) override;

private:
    ZEV::OscOrientationTarget& target;
    // Declared last: built when everything it calls exists, stopped first.
    OscSubscriber subscriber;
};

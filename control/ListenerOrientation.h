#pragma once
// Who turns the listener, decided once per tick: Pannora's video views,
// Helmix's listener parameters or an outside head tracker. The rules never
// let two of them fight: with GET FROM VIDEO on Helmix follows the shell
// (video or tracker); with it off Helmix drives the shell, unless a
// tracker does, and then nothing moves.
#include "engine/core/Zv_Types.h"
#include "shell/PluginShellClient.h"

namespace ZEV {
namespace Audio {

// Listener angles in degrees.
struct ListenerAngles {
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
};

// Helmix's Listener Yaw, Pitch and Roll parameters.
class ListenerParameters {
public:
    virtual ~ListenerParameters() = default;
    virtual ListenerAngles get() const = 0;
    // Sets yaw, pitch and roll, in this order, without telling the host.
    virtual void set(ListenerAngles angles) = 0;
};

// The orientation of the listener parameters: yaw about the y axis, then
// minus pitch about x, then minus roll about z, {x, y, z, w}.
ZvQuat listenerQuatFromAngles(ListenerAngles angles);

// One tick of the rules. Returns true with `listenerQuat` set when the
// orientation the audio applies changes hands or moves.
bool followListenerOrientation(PluginShellClient& shell, bool getFromVideo, ListenerParameters& parameters,
                               ZvQuat& listenerQuat);

} // namespace Audio
} // namespace ZEV

#pragma once
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"
#include "shell/ZEV_PluginShell.h"

#include <oscpack/ip/IpEndpointName.h>

#include <functional>
#include <memory>

namespace ZEV {

class SharedData;
class Physics;
class HeadlockData;

// A plug-in object's handle on the process-wide shell. Registered for its
// whole life; the last client to go makes the shell release everything it
// shares. The callback receives a Data whenever the shared engine objects
// are made or remade, always with the shell's lock held.
class ZEV_EXPORT PluginShellClient {
public:
    struct Data {
        std::shared_ptr<SharedData> sharedData; // no HRTF tables
        std::shared_ptr<Physics> physics; // the room model, world scale 1
        std::shared_ptr<HeadlockData> headlockData;
        float sampleRate = 0.0f;
        int bufferSize = 0; // never below 4096
    };
    using Callback = std::function<void(Data&&)>;

    // Registers with the shell; runs the callback before returning when the
    // shell already holds engine objects. An empty callback does nothing.
    explicit PluginShellClient(PluginShell* shell, Callback callback = Callback());
    // Unregisters; resets the shell when this was its last client.
    virtual ~PluginShellClient();

    PluginShellClient(PluginShellClient const&) = delete;
    // Takes the other's shell and callback; registration stays with this
    // object (the temporary-client pattern of the processors).
    PluginShellClient& operator=(PluginShellClient const& other);

    // The shell's initialise; its CoreError.
    int initialise(float sampleRate, int bufferSize);
    // Hands data to the callback.
    void coreUpdated(Data&& data);

    void setListenerYaw(float degrees);
    void setListenerPitch(float degrees);
    float getListenerYaw() const;
    float getListenerPitch() const;
    float getListenerRoll() const;
    void setListenerQuat(ZvQuat orientation);
    ZvQuat getListenerQuat() const;

    PluginShell::OrientationSourceType getOrientationSourceType() const;
    // Any type but Osc stops following a head tracker.
    void setOrientationSourceType(PluginShell::OrientationSourceType type);
    // Makes OSC the source and follows the tracker at host and port,
    // replacing any previous one. A host that does not resolve leaves no
    // tracker followed.
    void setListenToOsc(char const* host, unsigned short port);
    void subscribeOrientation(IpEndpointName tracker);
    void unsubscribeOrientation();

    // Per-direction loudness; indices 0 to 41, others are ignored (getters
    // then return zeros). Lock-free.
    int getSpatRMSArraySize() const;
    void setRMS(int index, float value);
    float getRMS(int index) const;
    void setRMSPosition(int index, Aed position);
    Aed getRMSPos(int index) const;

private:
    PluginShell* shell;
    Callback callback;
};

} // namespace ZEV

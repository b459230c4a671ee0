#pragma once
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"
#include "shell/ListenerOrientation.h"
#include "shell/OscOrientationTarget.h"
#include "shell/SeqLock.h"

#include <oscpack/ip/IpEndpointName.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class OscOrientationListener;
namespace osc {
class ReceivedMessage;
}

namespace ZEV {

class SharedData;
class Physics;
class AudioListener;
class HeadlockData;
class PluginShellClient;

namespace UI {
class IServer;
}

// The one object of a host process in which every plug-in instance meets:
// the engine objects they share and the rate and size these were made for,
// the listener orientation and who drives it, the per-direction loudness
// table, the playback time, the local UI server and the OSC head tracker.
// Reached only through get(); plug-ins use it through PluginShellClient.
// It is never destroyed while the process runs.
class ZEV_EXPORT PluginShell : private OscOrientationTarget {
public:
    // Who drives the listener orientation.
    enum class OrientationSourceType : int {
        Video = 0, // Pannora's video views
        Parameters = 1, // Helmix's listener parameters
        Osc = 2, // an outside head tracker
    };

    // The listener orientation, {x, y, z, w}: written and read as a whole
    // from any thread without blocking.
    class AtomicQuat {
    public:
        ZvQuat load() const noexcept { return value.load(); }
        void store(ZvQuat q) noexcept { value.store(q); }
        // Roll, pitch and yaw in degrees.
        RollPitchYaw getRPY() const noexcept;

    private:
        SeqLocked<ZvQuat> value { ZvQuat { 0.0f, 0.0f, 0.0f, 0.0f } };
    };

    // Loudness entries, one per analysis direction.
    static constexpr int kLoudnessCount = 42;
    // Smallest block size the shared engine objects are made for.
    static constexpr int kMinBlockSize = 4096;

    // The shell, built by the first call in the process. Starts the UI
    // server whenever the shell holds none.
    static PluginShell* get();

    // Null until the first get() has built the shell; holds a marker that is
    // never a shell while that get() builds it.
    static std::atomic<PluginShell*> s_instance;

    // Creates the UI server unless one is held (even one whose start failed).
    void startUIServer();

    // Under the lock: makes new shared engine objects when the rate or the
    // block size (raised to at least 4096) changed, then hands every
    // registered client a Data. Returns a CoreError; on a failed factory no
    // client is called.
    int initialise(float sampleRate, int bufferSize);

    // Adds the client once; calls it at once when shared engine objects exist.
    void registerClient(PluginShellClient* client);
    // Removes the client; when it was the last one, reset().
    void unregisterClient(PluginShellClient* client);
    // Releases the engine objects, the UI server and the OSC listener and
    // forgets rate and size. Orientation, loudness, times and the port stay.
    void reset();

    // Listener orientation. Angles are in degrees; each angle setter keeps
    // the other two angles as getRPY() reports them.
    void setListenerQuat(ZvQuat orientation) override;
    void setListenerYaw(float degrees) override;
    void setListenerPitch(float degrees) override;
    void setListenerRoll(float degrees) override;
    float getListenerYaw() const;
    float getListenerPitch() const;
    float getListenerRoll() const;

    // Seconds of video offset; lock-free.
    void setFrameOffset(float seconds);
    float getFrameOffset() const;
    // Host transport position; lock-free.
    void setPlaybackTime(Duration time);
    Duration getPlaybackTime() const;

    // Follow a head tracker: replaces any previous OSC listener.
    void subscribeOrientation(IpEndpointName tracker);
    // Stops following the head tracker, if any.
    void unsubscribeOrientation();
    // Applies one tracker message while the source type is Osc.
    void processOscOrientation(osc::ReceivedMessage const& message);

    // Port of the running UI server; 0 until one reports that it runs.
    std::atomic<unsigned short> uiServerPort { 0 };

private:
    friend class PluginShellClient;

    PluginShell();
    ~PluginShell();
    PluginShell(PluginShell const&) = delete;
    PluginShell& operator=(PluginShell const&) = delete;

    bool acceptsOscOrientation() const override;
    template <typename Replace>
    void replaceAngle(Replace replace);

    std::recursive_mutex lock;
    std::shared_ptr<SharedData> sharedData;
    std::shared_ptr<Physics> physics;
    std::shared_ptr<HeadlockData> headlockData;
    std::shared_ptr<AudioListener> audioListener;
    float sampleRate = 0.0f;
    int blockSize = 0;
    std::atomic<float> frameOffset { 0.0f };
    AtomicQuat listenerOrientation;
    std::unique_ptr<OscOrientationListener> oscListener;
    std::vector<PluginShellClient*> clients;
    std::atomic<OrientationSourceType> orientationSourceType { OrientationSourceType::Video };
    std::unique_ptr<std::atomic<float>[]> loudnessValues;
    std::unique_ptr<SeqLocked<Aed>[]> loudnessDirections;
    std::atomic<int64_t> playbackSamples { 0 };
    std::atomic<int32_t> playbackSampleRate { 1 };
    std::unique_ptr<UI::IServer> uiServer;
    // Lets get() skip the lock once a server is held.
    std::atomic<bool> uiServerHeld { false };
};

} // namespace ZEV

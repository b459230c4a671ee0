/*
 * Builds the process-wide shell on first use and keeps what plug-in instances share. A first
 * caller of get() claims the static pointer with a marker, constructs the shell and publishes it,
 * while other callers wait. Clients register and initialise() makes the engine objects, in either
 * order; whichever comes second hands out the Data. Removing the last client runs reset(), after
 * which initialise() builds afresh and get() restarts the UI server. One recursive mutex guards
 * these steps, while orientation and times go through lock-free values.
 */
#include "shell/ZEV_PluginShell.h"

#include "engine/spatial/ZEV_Core.h"
#include "shell/ListenerAngles.h"
#include "shell/OscOrientationListener.h"
#include "shell/PluginShellClient.h"
#include "shell/UIServer.h"
#include "shell/ZEV_HeadlockData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace ZEV {

std::atomic<PluginShell*> PluginShell::s_instance { nullptr };

namespace {

// Held by s_instance while the first get() builds the shell.
PluginShell* buildingMarker() { return reinterpret_cast<PluginShell*>(uintptr_t { 0xdeadbeef }); }

} // namespace

PluginShell* PluginShell::get()
{
    PluginShell* shell = s_instance.load(std::memory_order_acquire);
    for (;;) {
        if (shell == nullptr) {
            // On failure the exchange writes the current value into shell, so the next pass sees
            // either the marker or a finished shell without another load.
            if (!s_instance.compare_exchange_strong(shell, buildingMarker(), std::memory_order_acq_rel,
                    std::memory_order_acquire))
                continue; // someone else got there first; shell holds what they stored
            try {
                // Nothing the constructor runs on this thread may call get(): it would meet the
                // marker and wait for itself forever.
                shell = new PluginShell();
            } catch (...) {
                // Let the next caller try again instead of waiting forever.
                s_instance.store(nullptr, std::memory_order_release);
                throw;
            }
            // The release half publishes the finished object; it pairs with the acquire loads
            // above, so a thread that sees the pointer also sees the constructed members.
            s_instance.exchange(shell, std::memory_order_acq_rel);
            break;
        }
        if (shell != buildingMarker())
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(1));
        shell = s_instance.load(std::memory_order_acquire);
    }
    // Every caller passes here, including those that waited, so a server released by reset() comes
    // back with the next get().
    shell->startUIServer();
    return shell;
}

PluginShell::PluginShell()
    : loudnessValues(new std::atomic<float>[kLoudnessCount])
    , loudnessDirections(new SeqLocked<Aed>[kLoudnessCount])
{
    // Before C++20 a default-constructed atomic has no defined value, hence the explicit zeros.
    // Relaxed order is enough because no other thread can reach the table yet.
    for (int i = 0; i < kLoudnessCount; ++i)
        loudnessValues[i].store(0.0f, std::memory_order_relaxed);
    startUIServer();
}

PluginShell::~PluginShell()
{
    s_instance.store(nullptr);
    uiServer.reset();
    oscListener.reset();
}

void PluginShell::startUIServer()
{
    if (uiServerHeld.load(std::memory_order_acquire))
        return;
    // Serialised with reset(), which releases the server on another thread.
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Checked again under the lock, since another caller may have created the server between the
    // flag test and here.
    if (uiServer)
        return;
    // The callback takes no lock and stores to an atomic, so it may run on any thread. Statuses
    // other than Running leave the last port in place.
    uiServer = UI::IServer::createServer([this](unsigned short port, UI::Status status) {
        if (status == UI::Status::Running)
            uiServerPort.store(port);
    });
    // A null result leaves the flag false, so the next get() tries again.
    uiServerHeld.store(uiServer != nullptr, std::memory_order_release);
}

int PluginShell::initialise(float newSampleRate, int bufferSize)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // A bufferSize of 512 or 1024 gives 4096 and 8192 stays 8192, so going from 512 to 1024 at the
    // same rate rebuilds nothing.
    int const size = bufferSize > kMinBlockSize - 1 ? bufferSize : kMinBlockSize;

    if (!(sampleRate == newSampleRate && blockSize == size)) {
        // Rate and size are recorded only once every object exists, so a
        // failed call is tried afresh by the next one.
        sampleRate = 0.0f;
        // Zero can't equal a size of at least 4096, so the next call always rebuilds. It also
        // keeps registerClient() from handing out a half-made set.
        blockSize = 0;
        CoreError error = CoreError::Success;
        sharedData = CreateSharedDataUPtr(error, newSampleRate, SharedData::HrtfType::None);
        if (error != CoreError::Success)
            return static_cast<int>(error);
        audioListener = CreateAudioListenerUPtr(error, 340.0f, 1.0f);
        if (error != CoreError::Success)
            return static_cast<int>(error);
        physics = CreatePhysicsUPtr(error, 1.0f);
        if (error != CoreError::Success)
            return static_cast<int>(error);
        headlockData = HeadlockData::create();
        sampleRate = newSampleRate;
        blockSize = size;
    }

    // By index: a callback may, against the rules, register a client.
    for (std::size_t i = 0; i < clients.size(); ++i)
        clients[i]->coreUpdated({ sharedData, physics, headlockData, newSampleRate, size });
    return 0;
}

void PluginShell::registerClient(PluginShellClient* client)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (std::find(clients.begin(), clients.end(), client) != clients.end())
        return;
    clients.push_back(client);
    if (blockSize > 0) // the last initialise succeeded
        client->coreUpdated({ sharedData, physics, headlockData, sampleRate, blockSize });
}

void PluginShell::unregisterClient(PluginShellClient* client)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto const found = std::find(clients.begin(), clients.end(), client);
    if (found == clients.end())
        return;
    // An unknown pointer has already returned, so removing a client twice can't trigger a reset.
    clients.erase(found);
    if (clients.empty())
        reset();
}

void PluginShell::reset()
{
    // unregisterClient() already holds this lock when it calls here, which is why the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> guard(lock);
    physics.reset();
    audioListener.reset();
    sharedData.reset();
    headlockData.reset();
    // Cleared before the server goes, so that a get() arriving now waits for the lock and creates
    // a new one.
    uiServerHeld.store(false, std::memory_order_release);
    uiServer.reset();
    sampleRate = 0.0f;
    blockSize = 0;
    oscListener.reset();
}

RollPitchYaw PluginShell::AtomicQuat::getRPY() const noexcept { return rollPitchYawOf(load()); }

void PluginShell::setListenerQuat(ZvQuat orientation) { listenerOrientation.store(orientation); }

template <typename Replace>
void PluginShell::replaceAngle(Replace replace)
{
    // The angles come from one whole load and go back as one whole store, so a reader never sees a
    // half-changed orientation.
    RollPitchYaw angles = listenerOrientation.getRPY();
    replace(angles);
    listenerOrientation.store(quatOf(angles));
}

void PluginShell::setListenerYaw(float degrees)
{
    replaceAngle([degrees](RollPitchYaw& a) { a.yaw = degrees; });
}

void PluginShell::setListenerPitch(float degrees)
{
    replaceAngle([degrees](RollPitchYaw& a) { a.pitch = degrees; });
}

void PluginShell::setListenerRoll(float degrees)
{
    replaceAngle([degrees](RollPitchYaw& a) { a.roll = degrees; });
}

float PluginShell::getListenerYaw() const { return listenerOrientation.getRPY().yaw; }
float PluginShell::getListenerPitch() const { return listenerOrientation.getRPY().pitch; }
float PluginShell::getListenerRoll() const { return listenerOrientation.getRPY().roll; }

void PluginShell::setFrameOffset(float seconds) { frameOffset.exchange(seconds); }
float PluginShell::getFrameOffset() const { return frameOffset.load(); }

void PluginShell::setPlaybackTime(Duration time)
{
    playbackSamples.exchange(time.samples);
    playbackSampleRate.store(time.sampleRate);
}

Duration PluginShell::getPlaybackTime() const
{
    Duration time;
    time.samples = playbackSamples.load();
    time.sampleRate = playbackSampleRate.load();
    return time;
}

void PluginShell::subscribeOrientation(IpEndpointName tracker)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    try {
        OscOrientationTarget& target = *this;
        // If this constructor throws, oscListener is untouched and the previous tracker stays
        // followed.
        std::unique_ptr<OscOrientationListener> next(new OscOrientationListener(tracker, target));
        // The previous listener goes only now that its successor exists.
        oscListener = std::move(next);
    } catch (std::exception const& e) {
        std::printf("cannot follow the OSC orientation source: %s\n", e.what());
        std::fflush(stdout);
    }
}

void PluginShell::unsubscribeOrientation()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    oscListener.reset();
}

void PluginShell::processOscOrientation(osc::ReceivedMessage const& message)
{
    // The qualifier is required: the member of the same name hides the free function.
    ZEV::processOscOrientation(message, *this);
}

bool PluginShell::acceptsOscOrientation() const
{
    // The type starts as Video, so subscribing to a tracker isn't enough by itself to make this
    // true.
    return orientationSourceType.load() == OrientationSourceType::Osc;
}

} // namespace ZEV

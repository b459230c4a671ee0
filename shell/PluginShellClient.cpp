/*
 * Forwards a plug-in object's calls to the shared shell, which has to outlive this object because
 * the destructor still unregisters there. Engine data travels the other way: the shell calls
 * coreUpdated, which hands it to the callback. The orientation methods keep the source type and
 * the followed tracker in step, while the loudness methods check the index and then access the
 * shell's slots directly.
 */
#include "shell/PluginShellClient.h"

#include "shell/OscHostLookup.h"

#include <cstdio>
#include <utility>

namespace ZEV {

namespace {
bool isLoudnessIndex(int index) { return index >= 0 && index < PluginShell::kLoudnessCount; }
} // namespace

// An empty callback is replaced by one that does nothing, so coreUpdated can call it without a
// test. Registration comes last because the shell may call back before registerClient returns,
// when both members must already be set.
PluginShellClient::PluginShellClient(PluginShell* owner, Callback onCoreUpdated)
    : shell(owner)
    , callback(onCoreUpdated ? std::move(onCoreUpdated) : Callback([](Data&&) {}))
{
    shell->registerClient(this);
}

PluginShellClient::~PluginShellClient() { shell->unregisterClient(this); }

PluginShellClient& PluginShellClient::operator=(PluginShellClient const& other)
{
    if (this == &other)
        return *this;
    Callback previous;
    {
        // The shell may be calling this client's callback from initialise.
        std::lock_guard<std::recursive_mutex> guard(shell->lock);
        // The guard keeps its reference to the mutex it locked, so changing the shell pointer
        // below does not affect which mutex is released.
        previous = std::exchange(callback, other.callback);
        shell = other.shell;
    }
    return *this; // the previous callback dies outside the lock
}

int PluginShellClient::initialise(float sampleRate, int bufferSize) { return shell->initialise(sampleRate, bufferSize); }

void PluginShellClient::coreUpdated(Data&& data) { callback(std::move(data)); }

void PluginShellClient::setListenerYaw(float degrees) { shell->setListenerYaw(degrees); }
void PluginShellClient::setListenerPitch(float degrees) { shell->setListenerPitch(degrees); }
float PluginShellClient::getListenerYaw() const { return shell->getListenerYaw(); }
float PluginShellClient::getListenerPitch() const { return shell->getListenerPitch(); }
float PluginShellClient::getListenerRoll() const { return shell->getListenerRoll(); }
void PluginShellClient::setListenerQuat(ZvQuat orientation) { shell->setListenerQuat(orientation); }
ZvQuat PluginShellClient::getListenerQuat() const { return shell->listenerOrientation.load(); }

PluginShell::OrientationSourceType PluginShellClient::getOrientationSourceType() const
{
    return shell->orientationSourceType.load();
}

void PluginShellClient::setOrientationSourceType(PluginShell::OrientationSourceType type)
{
    // Setting the type already in force changes nothing, the subscription included.
    if (shell->orientationSourceType.load() == type)
        return;
    shell->orientationSourceType.store(type);
    if (type == PluginShell::OrientationSourceType::Osc)
        return; // a tracker already followed stays
    shell->unsubscribeOrientation();
}

void PluginShellClient::setListenToOsc(char const* host, unsigned short port)
{
    // The type is switched before the lookup, so it stays Osc even when the host cannot be
    // resolved.
    if (shell->orientationSourceType.load() != PluginShell::OrientationSourceType::Osc)
        shell->orientationSourceType.store(PluginShell::OrientationSourceType::Osc);
    unsigned long address = 0;
    if (!lookUpIPv4Host(host, address)) {
        // The tracker asked for is unreachable: follow none rather than an old one.
        shell->unsubscribeOrientation();
        std::printf("cannot resolve OSC orientation source %s\n", host != nullptr ? host : "");
        std::fflush(stdout);
        return;
    }
    shell->subscribeOrientation(IpEndpointName(address, port));
}

void PluginShellClient::subscribeOrientation(IpEndpointName tracker) { shell->subscribeOrientation(tracker); }
void PluginShellClient::unsubscribeOrientation() { shell->unsubscribeOrientation(); }

int PluginShellClient::getSpatRMSArraySize() const { return PluginShell::kLoudnessCount; }

void PluginShellClient::setRMS(int index, float value)
{
    // The index is checked before the array access, so negative and too large values never reach
    // it. The old value that exchange returns is not needed.
    if (isLoudnessIndex(index))
        shell->loudnessValues[index].exchange(value);
}

float PluginShellClient::getRMS(int index) const
{
    return isLoudnessIndex(index) ? shell->loudnessValues[index].load() : 0.0f;
}

void PluginShellClient::setRMSPosition(int index, Aed position)
{
    // Loudness and direction of one index are stored by separate calls, so a reader in between can
    // see a new value with the previous direction.
    if (isLoudnessIndex(index))
        shell->loudnessDirections[index].store(position);
}

Aed PluginShellClient::getRMSPos(int index) const
{
    return isLoudnessIndex(index) ? shell->loudnessDirections[index].load() : Aed {};
}

} // namespace ZEV

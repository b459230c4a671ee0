#pragma once
// Helmix's transport clock: publishes the host's transport position,
// shifted by the video frame offset, to OSC subscribers, as the shell's
// playback time and as the shell's frame offset. Advertised by DNS-SD as
// an OSC service of the clock subtype. Without JUCE, so its threading is
// checked under the sanitizers.
#include "control/PlayHeadSnapshot.h"

#include "framework/zeroconf/Zeroconf.h"
#include "shell/OscSource.h"
#include "shell/ZEV_PluginShell.h"

#include <oscpack/osc/OscOutboundPacketStream.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace ZEV {
namespace Audio {

// Threads: tick() on the message thread; setFrameOffset() from the UI
// client's I/O thread; the getters from any thread. The publisher's own
// receive thread serves subscriptions.
class TransportClock {
public:
    // Sends one key to the page (the processor's bridge).
    using KeySender = std::function<void(unsigned short key, double value)>;

    static constexpr int kPreferredPort = 6100;
    static constexpr char kAddressPrefix[] = "/zev/transport";
    static constexpr char kClockAddress[] = "/zev/transport/seconds";
    static constexpr std::size_t kPacketCapacity = 1536;
    // Keys the clock sends: the offset in frames and the rate in frames per second.
    static constexpr unsigned short kKeyFrameOffset = 21;
    static constexpr unsigned short kKeyFrameRate = 27;
    // The longest DNS-SD service name: one DNS label.
    static constexpr std::size_t kMaxServiceName = 63;

    // Binds `port` or, when it is taken, any free port, and registers the
    // service with the bound port.
    TransportClock(PluginShell& shell, KeySender sendKey, int port = kPreferredPort);
    ~TransportClock();
    TransportClock(TransportClock const&) = delete;
    TransportClock& operator=(TransportClock const&) = delete;

    // One tick with the latest snapshot: nothing without a valid one.
    void tick(PlayHeadSnapshot const& snapshot, bool useDawStartTime);

    void setFrameOffset(double frames) { frameOffset.store(frames); }
    double getFrameOffset() const { return frameOffset.load(); }
    float getFrameRate() const { return frameRate.load(); }
    float getFrameOffsetSeconds() const { return static_cast<float>(frameOffset.load()) / frameRate.load(); }

    unsigned short getPort() const { return source.port; }
    OscSource& getSource() { return source; }
    // Null handle when the registration did not start.
    Zeroconf::RegisterRef const* getService() const { return service.get(); }

    // Frames per second for a host frame-rate type; `previous` for types
    // the table does not know.
    static float frameRateOfType(int type, float previous);
    // "Helmix clock <host> <port>", the host shortened to fit one DNS label.
    static std::string serviceName(std::string const& host, unsigned short port);

private:
    void registerService();
    void send(unsigned short key, double value);

    PluginShell& shell;
    KeySender sendKey;
    OscSource source;
    std::array<char, kPacketCapacity> packetBuffer {};
    osc::OutboundPacketStream packetStream;
    std::unique_ptr<Zeroconf::RegisterRef> service;
    std::atomic<float> frameRate { 25.0f };
    std::atomic<double> frameOffset { 0.0 }; // video frames
};

} // namespace Audio
} // namespace ZEV

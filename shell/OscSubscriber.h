#pragma once
#include "engine/core/Zv_Export.h"
#include "shell/OscReceiveThread.h"

#include <oscpack/ip/IpEndpointName.h>
#include <oscpack/ip/PacketListener.h>
#include <oscpack/ip/TimerListener.h>
#include <oscpack/ip/UdpSocket.h>
#include <oscpack/osc/OscOutboundPacketStream.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// UDP socket with its own receive multiplexer, which feeds one packet
// listener. Datagrams that are not well-formed OSC are dropped before they
// can end the receive loop.
class ZEV_EXPORT UdpSubscriberSocket : public UdpSocket {
public:
    UdpSubscriberSocket() = default;
    ~UdpSubscriberSocket() override = default;

    // Before the multiplexer runs; listener may be null (packets dropped).
    void attach(PacketListener* listener);

    SocketReceiveMultiplexer multiplexer;

private:
    class GuardedListener : public PacketListener {
    public:
        void ProcessPacket(char const* data, int size, IpEndpointName const& sender) override;
        PacketListener* listener = nullptr;
    };
    GuardedListener guardedListener;
};

// Subscribes to an OscSource: sends <prefix>/subscribe with the period and
// its own port at once and then every two thirds of the period, and hands
// every packet the publisher sends back to `listener` on its own thread.
class ZEV_EXPORT OscSubscriber : public TimerListener {
public:
    // Shortest interval between two subscription messages.
    static constexpr int kMinRenewalMs = 100;

    // Socket creation and bind failures leave the constructor as exceptions.
    // When the socket cannot be connected to the publisher, two lines are
    // printed and the object stays idle: it sends nothing and starts no thread.
    OscSubscriber(IpEndpointName publisher, std::string prefix, std::chrono::milliseconds period,
        PacketListener* listener);
    ~OscSubscriber() override;

    OscSubscriber(OscSubscriber const&) = delete;
    OscSubscriber& operator=(OscSubscriber const&) = delete;

    // Receive thread: sends the prepared subscription message.
    void TimerExpired() override;

private:
    UdpSubscriberSocket socket;
    std::unique_ptr<osc::OutboundPacketStream> packetStream;
    std::vector<char> buffer;
    ZEV::Internal::OscReceiveThread receiveThread;
    unsigned short ownPort = 0;
};

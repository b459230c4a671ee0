#pragma once
#include "engine/core/Zv_Export.h"
#include "shell/OscReceiveThread.h"

#include <oscpack/ip/IpEndpointName.h>
#include <oscpack/ip/UdpSocket.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscPacketListener.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// OSC publisher on a UDP port. Peers subscribe by sending
// <prefix>/subscribe with an int32 period in milliseconds and an int32 reply
// port; send() delivers a packet to every subscriber whose last
// subscription is younger than its period. Every other message received
// goes to the message callback.
class ZEV_EXPORT OscSource : public osc::OscPacketListener {
public:
    struct Subscriber {
        IpEndpointName endpoint; // sender's address, reply port
        std::chrono::steady_clock::time_point expiry;
        std::string key; // "a.b.c.d:port", as the map key
    };
    using Subscribers = std::unordered_map<std::string, Subscriber>;
    using MessageCallback = std::function<void(osc::ReceivedMessage const&)>;

    // Subscribers kept at once; subscriptions from further endpoints are
    // refused until one expires.
    static constexpr std::size_t kMaxSubscribers = 32;
    // Longest period a subscription is granted.
    static constexpr std::chrono::milliseconds kMaxPeriod { 600000 };

    // Binds `port` on every address, or any free port when that fails
    // (`port` then tells which). Socket errors of the second attempt leave
    // the constructor as exceptions. callback may be empty.
    OscSource(std::string prefix, int port, MessageCallback callback);
    ~OscSource() override;

    OscSource(OscSource const&) = delete;
    OscSource& operator=(OscSource const&) = delete;

    // Drops expired subscribers, then sends the packet to the rest from the
    // caller's thread.
    void send(osc::OutboundPacketStream const& packet);
    // Removes every expired subscriber and returns a copy of the others.
    Subscribers cleanupSubscribers();
    // Adds the endpoint, or renews it, with expiry now + period.
    void subscribe(IpEndpointName endpoint, std::chrono::milliseconds period);

    // Receive thread: malformed datagrams, badly framed bundles included, are
    // dropped instead of ending or hanging the loop.
    void ProcessPacket(char const* data, int size, IpEndpointName const& sender) override;
    void ProcessMessage(osc::ReceivedMessage const& message, IpEndpointName const& sender) override;

private:
    // Caller holds the lock.
    void eraseExpired(std::chrono::steady_clock::time_point now);

    std::string subscribeAddress;

public:
    unsigned short port = 0; // the bound UDP port

private:
    MessageCallback callback;
    Subscribers subscribers;
    std::mutex lock; // guards subscribers
    ZEV::Internal::OscReceiveThread receiveThread;
    std::shared_ptr<UdpListeningReceiveSocket> socket;
};

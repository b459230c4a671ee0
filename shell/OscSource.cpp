/*
 * Publishes OSC packets to peers that subscribed over the same UDP socket. On the receive thread
 * ProcessPacket drops badly framed datagrams, the oscpack base class unpacks the rest, and
 * ProcessMessage either records a subscription or calls the callback. send() runs on the caller's
 * thread and prunes expired peers first, so the subscriber table is shared between threads and
 * guarded by lock.
 */
#include "shell/OscSource.h"

#include "shell/OscDatagramCheck.h"

#include <oscpack/osc/OscException.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Binds `port` on every address, else any free port. Sets choseFreePort
// when the system picked the port.
std::shared_ptr<UdpListeningReceiveSocket> bindSocket(int port, PacketListener* listener, bool& choseFreePort)
{
    choseFreePort = port <= 0;
    try {
        return std::make_shared<UdpListeningReceiveSocket>(IpEndpointName(IpEndpointName::ANY_ADDRESS, port), listener);
    } catch (std::exception const&) {
        // A requested port that is already taken ends up here, so the constructor must treat the
        // port as system-chosen even though the caller named one.
        choseFreePort = true;
        IpEndpointName const anyPort(IpEndpointName::ANY_ADDRESS, IpEndpointName::ANY_PORT);
        return std::make_shared<UdpListeningReceiveSocket>(anyPort, listener);
    }
}

bool isValidReplyPort(osc::int32 port) { return port > 0 && port <= 65535; }

} // namespace

OscSource::OscSource(std::string prefix, int requestedPort, MessageCallback messageCallback)
    : subscribeAddress(std::move(prefix) + "/subscribe")
    , callback(std::move(messageCallback))
{
    bool choseFreePort = false;
    socket = bindSocket(requestedPort, this, choseFreePort);
    // The loopback endpoint is only something to connect to; connecting a UDP socket sends no
    // datagram.
    port = static_cast<unsigned short>(socket->LocalEndpointFor(IpEndpointName(127, 0, 0, 1, 1234)).port);
    // Asking for the local endpoint connects and then disconnects the
    // socket, and Linux releases a port it chose itself on disconnect:
    // claim that port again, explicitly this time.
    if (choseFreePort)
        socket->Bind(IpEndpointName(IpEndpointName::ANY_ADDRESS, port));
    // Started last, since a datagram may reach ProcessPacket at once and needs the callback and
    // socket in place.
    receiveThread.start([this] { socket->Run(); });
}

OscSource::~OscSource()
{
    // Joining here, before any member is destroyed, keeps the receive thread from using a dead
    // socket, table or callback.
    receiveThread.stop([this] { socket->AsynchronousBreak(); });
}

void OscSource::ProcessPacket(char const* data, int size, IpEndpointName const& sender)
{
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    if (size <= 0 || !ZEV::isWellFramedOscDatagram(data, static_cast<std::size_t>(size)))
        return;
    try {
        // The callback runs inside this call: an osc::Exception from it is swallowed below, while
        // another std::exception leaves the socket's loop and ends reception.
        osc::OscPacketListener::ProcessPacket(data, size, sender);
    } catch (osc::Exception const&) {
        // Not a well-formed OSC packet: dropped.
    }
}

void OscSource::ProcessMessage(osc::ReceivedMessage const& message, IpEndpointName const& sender)
{
    if (std::strcmp(message.AddressPattern(), subscribeAddress.c_str()) != 0) {
        if (callback)
            callback(message);
        return;
    }
    osc::int32 periodMs = 0;
    osc::int32 replyPort = 0;
    try {
        // There is no EndMessage, so arguments after the first two are tolerated.
        message.ArgumentStream() >> periodMs >> replyPort;
    } catch (std::exception const&) {
        return; // missing or non-int32 argument: ignored
    }
    if (!isValidReplyPort(replyPort))
        return;
    // Packets go to the port named in the message, not the one it was sent from: a peer sending
    // from 50000 with reply port 9001 is served on 9001.
    subscribe(IpEndpointName(sender.address, replyPort), std::chrono::milliseconds(periodMs));
}

void OscSource::subscribe(IpEndpointName endpoint, std::chrono::milliseconds period)
{
    char text[IpEndpointName::ADDRESS_AND_PORT_STRING_LENGTH];
    endpoint.AddressAndPortAsString(text);
    std::string key(text);
    // A period of 900000 is cut to 600000. One of 0 or less is already expired, so the next
    // cleanup removes the entry, even one that was live before.
    Clock::time_point const expiry = Clock::now() + std::min(period, kMaxPeriod);

    std::lock_guard<std::mutex> guard(lock);
    auto const found = subscribers.find(key);
    // Renewal comes before the capacity check, so known peers can still renew when the table is
    // full.
    if (found != subscribers.end()) {
        found->second.expiry = expiry;
        return;
    }
    if (subscribers.size() >= kMaxSubscribers) {
        // Make room from expired entries before refusing a newcomer.
        eraseExpired(Clock::now());
        if (subscribers.size() >= kMaxSubscribers)
            return;
    }
    subscribers.emplace(key, Subscriber { endpoint, expiry, key });
}

OscSource::Subscribers OscSource::cleanupSubscribers()
{
    Clock::time_point const now = Clock::now();
    std::lock_guard<std::mutex> guard(lock);
    eraseExpired(now);
    // The copy lets send() transmit without the lock, so a slow send does not hold up subscribe()
    // on the receive thread.
    return subscribers;
}

void OscSource::eraseExpired(Clock::time_point now)
{
    for (auto it = subscribers.begin(); it != subscribers.end();)
        it = now >= it->second.expiry ? subscribers.erase(it) : std::next(it);
}

void OscSource::send(osc::OutboundPacketStream const& packet)
{
    for (auto const& entry : cleanupSubscribers()) {
        try {
            socket->SendTo(entry.second.endpoint, packet.Data(), packet.Size());
        } catch (std::exception const&) {
            // One unreachable subscriber does not stop the others.
        }
    }
}

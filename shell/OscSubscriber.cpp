/*
 * Keeps a subscription at a publisher alive over one UDP socket and passes the replies to a
 * listener. The constructor binds, connects and serialises the subscription message once; from
 * then on the receive thread runs the multiplexer, which resends that message through TimerExpired
 * and delivers packets through GuardedListener. Listener, message and timer must be in place
 * before the thread starts, and the destructor stops the thread before the members it uses are
 * destroyed.
 */
#include "shell/OscSubscriber.h"

#include "shell/OscDatagramCheck.h"

#include <oscpack/osc/OscException.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

namespace {

// Milliseconds as an OSC int32, saturated.
osc::int32 toInt32Ms(std::chrono::milliseconds period)
{
    auto const count = std::clamp<int64_t>(period.count(), std::numeric_limits<osc::int32>::min(),
        std::numeric_limits<osc::int32>::max());
    return static_cast<osc::int32>(count);
}

// Two thirds of the period, truncated, but never shorter than the minimum.
int renewalIntervalMs(std::chrono::milliseconds period)
{
    // Computed in double, so doubling a saturated int32 cannot overflow. A period of 1000 gives
    // 666; a period of 90 gives 60, which is raised to 100.
    double const interval = static_cast<double>(toInt32Ms(period)) * 2.0 / 3.0;
    return std::max(OscSubscriber::kMinRenewalMs, static_cast<int>(interval));
}

} // namespace

void UdpSubscriberSocket::attach(PacketListener* listener)
{
    guardedListener.listener = listener;
    multiplexer.AttachSocketListener(this, &guardedListener);
}

void UdpSubscriberSocket::GuardedListener::ProcessPacket(char const* data, int size, IpEndpointName const& sender)
{
    // The size is tested before the cast, since a negative int would become a huge size_t.
    if (listener == nullptr || size <= 0 || !ZEV::isWellFramedOscDatagram(data, static_cast<std::size_t>(size)))
        return;
    try {
        listener->ProcessPacket(data, size, sender);
    } catch (osc::Exception const&) {
        // Not a well-formed OSC packet: dropped.
    }
}

OscSubscriber::OscSubscriber(IpEndpointName publisher, std::string prefix, std::chrono::milliseconds period,
    PacketListener* listener)
{
    socket.Bind(IpEndpointName(IpEndpointName::ANY_ADDRESS, IpEndpointName::ANY_PORT));
    socket.attach(listener);
    try {
        socket.Connect(publisher);
    } catch (std::exception const& e) {
        // Saved first, because printf may overwrite errno.
        int const error = errno;
        std::printf("failed OscSubscriber(): %s", e.what());
        std::printf("Error: %s\n", std::strerror(error));
        std::fflush(stdout);
        return;
    }
    ownPort = static_cast<unsigned short>(socket.LocalEndpointFor(publisher).port);

    std::string const address = prefix + "/subscribe";
    // The stream writes into this buffer without owning it, so the buffer must not be resized
    // while the stream is in use.
    buffer.assign(address.size() + 1032, 0);
    packetStream.reset(new osc::OutboundPacketStream(buffer.data(), buffer.size()));
    *packetStream << osc::BeginMessage(address.c_str()) << toInt32Ms(period) << static_cast<osc::int32>(ownPort)
                  << osc::EndMessage;

    // The zero initial delay makes the first subscription go out as soon as Run starts.
    socket.multiplexer.AttachPeriodicTimerListener(0, renewalIntervalMs(period), this);
    receiveThread.start([this] { socket.multiplexer.Run(); });
}

OscSubscriber::~OscSubscriber()
{
    receiveThread.stop([this] { socket.multiplexer.AsynchronousBreak(); });
}

void OscSubscriber::TimerExpired()
{
    try {
        socket.Send(packetStream->Data(), packetStream->Size());
    } catch (std::exception const&) {
        // A refused or failed send (no publisher yet) is retried at the next renewal.
    }
}

#pragma once
// Pieces the clock tests share: a raw UDP subscriber that keeps every
// datagram byte for byte, a recorder of the keys the clock sends, and
// snapshots as a block would publish them.
#include "control/PlayHeadSnapshot.h"
#include "control/TransportClock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace ClockTest {

using ZEV::Audio::PlayHeadSnapshot;
using ZEV::Audio::TransportClock;

// The tests' DNS-SD registrations stay quiet about avahi's compatibility layer.
struct QuietAvahi {
    QuietAvahi() { setenv("AVAHI_COMPAT_NOWARN", "1", 1); }
};
inline const QuietAvahi quietAvahi;

// A UDP socket on a free loopback port that receives the clock's packets.
class RawSubscriber {
public:
    RawSubscriber()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            socklen_t length = sizeof address;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
                port = ntohs(address.sin_port);
        }
    }
    ~RawSubscriber()
    {
        if (fd >= 0)
            close(fd);
    }
    RawSubscriber(RawSubscriber const&) = delete;
    RawSubscriber& operator=(RawSubscriber const&) = delete;

    void subscribeTo(TransportClock& clock, std::chrono::milliseconds period = std::chrono::milliseconds(4000))
    {
        clock.getSource().subscribe(IpEndpointName(127, 0, 0, 1, port), period);
    }

    // The next datagram, or an empty one after the timeout.
    std::vector<unsigned char> receive(int timeoutMilliseconds = 1000)
    {
        pollfd waiting { fd, POLLIN, 0 };
        if (poll(&waiting, 1, timeoutMilliseconds) <= 0)
            return {};
        std::vector<unsigned char> datagram(2048);
        const ssize_t size = recv(fd, datagram.data(), datagram.size(), 0);
        datagram.resize(size > 0 ? static_cast<size_t>(size) : 0);
        return datagram;
    }

    unsigned short port = 0;

private:
    int fd = -1;
};

// The keys the clock sends, in order.
class KeyRecorder {
public:
    TransportClock::KeySender sender()
    {
        return [this](unsigned short key, double value) {
            std::lock_guard<std::mutex> guard(lock);
            keys.emplace_back(key, value);
        };
    }
    std::vector<std::pair<unsigned short, double>> take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(keys, {});
    }

private:
    std::mutex lock;
    std::vector<std::pair<unsigned short, double>> keys;
};

inline PlayHeadSnapshot snapshotAt(int64_t samples, double sampleRate, int32_t frameRateType, double editOrigin = 0.0)
{
    PlayHeadSnapshot snapshot;
    snapshot.timeInSamples = samples;
    snapshot.sampleRate = sampleRate;
    snapshot.frameRateType = frameRateType;
    snapshot.editOriginSeconds = editOrigin;
    snapshot.valid = 1;
    return snapshot;
}

// The clock message as OSC 1.0 spells it: padded address, ",hi", then a
// big-endian int64 position and int32 rate.
inline std::vector<unsigned char> expectedPacket(int64_t position, int32_t rate)
{
    std::vector<unsigned char> packet;
    for (char c : std::string("/zev/transport/seconds"))
        packet.push_back(static_cast<unsigned char>(c));
    packet.resize(24, 0);
    for (char c : std::string(",hi"))
        packet.push_back(static_cast<unsigned char>(c));
    packet.push_back(0);
    const auto bits = static_cast<uint64_t>(position);
    for (int shift = 56; shift >= 0; shift -= 8)
        packet.push_back(static_cast<unsigned char>(bits >> shift));
    const auto rateBits = static_cast<uint32_t>(rate);
    for (int shift = 24; shift >= 0; shift -= 8)
        packet.push_back(static_cast<unsigned char>(rateBits >> shift));
    return packet;
}

} // namespace ClockTest

#pragma once
// Loopback peers for the OSC tests: a plain POSIX UDP socket, child
// processes (liblo's command-line tools, python3-liblo scripts) and waiting.
#include <oscpack/ip/IpEndpointName.h>
#include <oscpack/osc/OscOutboundPacketStream.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace OscTest {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline IpEndpointName loopback(int port) { return IpEndpointName(127, 0, 0, 1, port); }

// A UDP socket bound to 127.0.0.1 (or every address), on a free port
// unless one is given.
class UdpPeer {
public:
    explicit UdpPeer(bool anyAddress = false, int port = 0);
    ~UdpPeer();
    UdpPeer(UdpPeer const&) = delete;
    UdpPeer& operator=(UdpPeer const&) = delete;

    int port() const { return boundPort; }
    void sendTo(int port, void const* data, std::size_t size) const;
    void sendTo(int port, osc::OutboundPacketStream const& packet) const;

    struct Datagram {
        std::vector<char> bytes;
        int fromPort = 0;
    };
    std::optional<Datagram> receive(std::chrono::milliseconds timeout) const;

private:
    int fd = -1;
    int boundPort = 0;
};

// A port that was free a moment ago.
int freeUdpPort();

// A child process with its standard output piped to us.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv);
    ~ChildProcess();
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    // The next line of output, without its newline; empty when the child
    // closed its output or the time ran out.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Ends the child (SIGTERM) and waits for it.
    void terminate();
    // Waits for the child to exit by itself; its exit status, or -1.
    int wait();

private:
    pid_t pid = -1;
    int outFd = -1;
    std::string pending;
};

// Runs a command to completion; its exit status.
int runCommand(std::vector<std::string> argv);

// Polls until done() or the timeout; done()'s last answer.
bool waitUntil(std::function<bool()> const& done, std::chrono::milliseconds timeout);

std::string peerScript(char const* name);
std::vector<std::string> split(std::string const& line);

// An OSC message built with oscpack into its own buffer.
struct OscMessage {
    char buffer[1024];
    osc::OutboundPacketStream stream { buffer, sizeof buffer };
};

} // namespace OscTest

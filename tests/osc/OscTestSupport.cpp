/*
 * Implements the sockets, child processes and bounded waits that the OSC tests share. A UdpPeer
 * binds in its constructor and sends to loopback ports; a ChildProcess starts its program in its
 * constructor, feeds readLine through a pipe and is ended by its destructor if still running.
 * Setup failures throw, while a receive or line that does not arrive gives an empty optional. A
 * pid of -1 marks a child that has already been waited for.
 */
#include "OscTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program; it hands our environment on to the child.
extern char** environ;

namespace OscTest {

UdpPeer::UdpPeer(bool anyAddress, int port)
{
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("bind");
    // With port 0 the kernel picks a free port at bind, so the real number has to be read back.
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    boundPort = ntohs(addr.sin_port);
}

UdpPeer::~UdpPeer() { close(fd); }

void UdpPeer::sendTo(int port, void const* data, std::size_t size) const
{
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void UdpPeer::sendTo(int port, osc::OutboundPacketStream const& packet) const
{
    sendTo(port, packet.Data(), packet.Size());
}

std::optional<UdpPeer::Datagram> UdpPeer::receive(std::chrono::milliseconds timeout) const
{
    pollfd p { fd, POLLIN, 0 };
    // A timeout (0) and an error (-1) both count as nothing received.
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return std::nullopt;
    Datagram d;
    // Larger than the biggest UDP payload over IPv4, so no datagram is cut. An empty datagram is
    // returned with no bytes, which differs from no datagram.
    d.bytes.resize(65536);
    sockaddr_in from {};
    socklen_t len = sizeof from;
    ssize_t const n = recvfrom(fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0)
        return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    d.fromPort = ntohs(from.sin_port);
    return d;
}

int freeUdpPort()
{
    // Bound on all addresses, so the port is free on each of them; the socket closes on return.
    UdpPeer probe(true);
    return probe.port();
}

ChildProcess::ChildProcess(std::vector<std::string> argv)
{
    int fds[2];
    // Close-on-exec keeps both ends out of other children, which would otherwise hold the pipe
    // open. The copy made by dup2 loses the flag, so this child keeps its standard output.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // These point into argv's strings, which live until the constructor returns; argv must name at
    // least the program.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    int const rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While we held a write end, reading would never report the end of the child's output.
    close(fds[1]);
    outFd = fds[0];
    if (rc != 0) {
        pid = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess()
{
    terminate();
    close(outFd);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        // Looks in the buffer first: one read may bring several lines or part of one. After "a\nb"
        // the call returns "a" and keeps "b" for later.
        auto const newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return line;
        }
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p { outFd, POLLIN, 0 };
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        ssize_t const n = read(outFd, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        pending.append(chunk, static_cast<std::size_t>(n));
    }
}

void ChildProcess::terminate()
{
    // Needed before kill, where pid -1 would signal all processes we may signal and 0 our whole
    // group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    wait();
}

int ChildProcess::wait()
{
    if (pid <= 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Once reaped, the number may be given to another process, so it is forgotten; a second wait
    // returns -1, as does a child ended by a signal.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runCommand(std::vector<std::string> argv)
{
    ChildProcess child(std::move(argv));
    return child.wait();
}

bool waitUntil(std::function<bool()> const& done, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    while (!done()) {
        // Asks once more after the deadline, since the condition may have come true during the
        // last sleep.
        if (Clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string peerScript(char const* name) { return std::string(ZEV_SOURCE_DIR) + "/tests/osc/peers/" + name; }

std::vector<std::string> split(std::string const& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace OscTest

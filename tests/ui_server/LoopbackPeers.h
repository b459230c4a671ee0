#pragma once
// Loopback peers for the UI server and client tests: plain TCP sockets,
// child processes with piped input and output, a temporary HOME, waiting.
// Header-only so that both test programs can use it.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Loopback {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= end)
            return done();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

inline int remainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// One TCP connection to 127.0.0.1 (or another loopback address).
class TcpPeer {
public:
    explicit TcpPeer(unsigned short port, const char* address = "127.0.0.1", int receiveBuffer = 0)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw std::runtime_error("socket");
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &to.sin_addr);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~TcpPeer() { close(); }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    bool isConnected() const { return connected; }
    int descriptor() const { return fd; }

    bool send(const void* data, std::size_t length)
    {
        const char* p = static_cast<const char*>(data);
        while (length > 0) {
            const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            p += n;
            length -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool send(const std::string& text) { return send(text.data(), text.size()); }

    // Exactly n bytes, or nothing when the time ran out or the peer ended.
    std::optional<std::string> receive(std::size_t n, std::chrono::milliseconds timeout = 3000ms)
    {
        const auto end = Clock::now() + timeout;
        while (buffered.size() < n) {
            if (!fill(end))
                return std::nullopt;
        }
        std::string out = buffered.substr(0, n);
        buffered.erase(0, n);
        return out;
    }

    // Bytes up to and including the first empty line ("\r\n\r\n").
    std::optional<std::string> receiveHead(std::chrono::milliseconds timeout = 3000ms)
    {
        const auto end = Clock::now() + timeout;
        std::size_t at;
        while ((at = buffered.find("\r\n\r\n")) == std::string::npos) {
            if (!fill(end))
                return std::nullopt;
        }
        std::string out = buffered.substr(0, at + 4);
        buffered.erase(0, at + 4);
        return out;
    }

    // Everything until the peer ends the connection (or the time runs out:
    // then ended() is false).
    std::string receiveAll(std::chrono::milliseconds timeout = 3000ms)
    {
        const auto end = Clock::now() + timeout;
        while (fill(end)) {
        }
        std::string out;
        out.swap(buffered);
        return out;
    }

    // True when the server ends the connection within the time; bytes that
    // arrive meanwhile are counted in received bytes.
    bool waitClosed(std::chrono::milliseconds timeout = 3000ms)
    {
        const auto end = Clock::now() + timeout;
        while (fill(end)) {
        }
        return peerEnded;
    }
    bool ended() const { return peerEnded; }
    const std::string& pending() const { return buffered; }
    std::size_t bytesReceived() const { return total; }

    // Nothing arrives within the time (and the connection stays open).
    bool staysQuiet(std::chrono::milliseconds time)
    {
        const auto end = Clock::now() + time;
        while (fill(end)) {
        }
        return buffered.empty() && !peerEnded;
    }

    // Ends the connection with a reset instead of an orderly close.
    void reset()
    {
        if (fd < 0)
            return;
        linger abort {1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close();
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    // Reads what arrives; false when the time ran out or the peer ended.
    bool fill(Clock::time_point end)
    {
        if (fd < 0 || peerEnded)
            return false;
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(end));
        if (ready <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            peerEnded = true;
            return false;
        }
        buffered.append(chunk, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
        return true;
    }

    int fd = -1;
    bool connected = false;
    bool peerEnded = false;
    std::string buffered;
    std::size_t total = 0;
};

// A child process with its standard input and output piped to us.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, bool quietErrors = false)
    {
        // Everything the child needs is made before the fork: other threads
        // of this process may hold the allocator's lock.
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (quietErrors) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 2);
            }
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        inFd = in[1];
        outFd = out[0];
    }
    ~ChildProcess()
    {
        if (inFd >= 0)
            ::close(inFd);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (outFd >= 0)
            ::close(outFd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void writeLine(const std::string& line)
    {
        const std::string text = line + "\n";
        if (::write(inFd, text.data(), text.size()) < 0) {
        }
    }

    std::optional<std::string> readLine(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        for (;;) {
            const auto at = pending.find('\n');
            if (at != std::string::npos) {
                std::string line = pending.substr(0, at);
                pending.erase(0, at + 1);
                return line;
            }
            pollfd p {outFd, POLLIN, 0};
            if (::poll(&p, 1, remainingMs(end)) <= 0)
                return std::nullopt;
            char chunk[65536];
            const ssize_t n = ::read(outFd, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            pending.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Everything it writes until it closes its output (or the time runs out).
    std::string readAll(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        for (;;) {
            pollfd p {outFd, POLLIN, 0};
            if (::poll(&p, 1, remainingMs(end)) <= 0)
                break;
            char chunk[65536];
            const ssize_t n = ::read(outFd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            pending.append(chunk, static_cast<std::size_t>(n));
        }
        std::string out;
        out.swap(pending);
        return out;
    }

    // The next line that begins with prefix (others are skipped).
    std::optional<std::string> readLineStartingWith(const std::string& prefix, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (auto line = readLine(std::chrono::milliseconds(remainingMs(end))))
            if (line->compare(0, prefix.size(), prefix) == 0)
                return line;
        return std::nullopt;
    }

    // Exit status, or -1 when it did not end within the time.
    int wait(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() >= end)
                return -1;
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    pid_t pid = -1;
    int inFd = -1;
    int outFd = -1;
    std::string pending;
};

// Runs a program to its end; its standard output and exit status.
struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = 10000ms)
{
    ChildProcess child(argv, true);
    CommandResult result;
    const auto end = Clock::now() + timeout;
    result.output = child.readAll(timeout);
    result.status = child.wait(std::chrono::milliseconds(remainingMs(end) + 100));
    return result;
}

// A temporary folder set as HOME for the lifetime of the object (HOME is
// restored afterwards), holding the UI folder of the web pages.
class TemporaryHome {
public:
    TemporaryHome()
    {
        char pattern[] = "/tmp/zev_home_XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp");
        home = pattern;
        const char* old = std::getenv("HOME");
        hadHome = old != nullptr;
        if (old)
            previous = old;
        ::setenv("HOME", home.c_str(), 1);
        makeFolders(uiFolder());
    }
    ~TemporaryHome()
    {
        if (hadHome)
            ::setenv("HOME", previous.c_str(), 1);
        else
            ::unsetenv("HOME");
        runCommand({"/bin/rm", "-rf", home});
    }

    const std::string& path() const { return home; }
    std::string uiFolder() const { return home + "/Library/Application Support/Orvane Ambiora/UI"; }

    // Writes a file below the UI folder (name begins with "/").
    void addFile(const std::string& name, const std::string& content) const { writeFile(uiFolder() + name, content); }

    static void writeFile(const std::string& path, const std::string& content)
    {
        makeFolders(path.substr(0, path.rfind('/')));
        std::ofstream out(path, std::ios::binary);
        out << content;
    }

    static void makeFolders(const std::string& path)
    {
        std::string partial;
        std::stringstream parts(path);
        std::string part;
        while (std::getline(parts, part, '/')) {
            if (part.empty())
                continue;
            partial += "/" + part;
            ::mkdir(partial.c_str(), 0700);
        }
    }

private:
    std::string home;
    std::string previous;
    bool hadHome = false;
};

// Threads and open descriptors of this process.
inline int countEntries(const char* folder)
{
    DIR* dir = ::opendir(folder);
    if (!dir)
        return -1;
    int n = 0;
    while (dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            ++n;
    ::closedir(dir);
    return n;
}
inline int threadCount() { return countEntries("/proc/self/task"); }
inline int descriptorCount() { return countEntries("/proc/self/fd"); }

inline std::string sourcePath(const char* relative) { return std::string(ZEV_SOURCE_DIR) + "/" + relative; }

} // namespace Loopback

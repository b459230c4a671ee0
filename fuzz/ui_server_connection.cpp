// Drives the UI server's per-connection byte state machine and its protocol
// (registration, relay, names, frames, files) with arbitrary bytes on four
// connections at once, without sockets. Checks that nothing is written to a
// connection that has gone, that nothing is handed out once a connection is
// closed, and that every state is dropped once all connections have gone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/ServerConnectionState.h"
#include "shell/ServerProtocol.h"

using namespace ZEV::UI;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr int kConnections = 4;
constexpr unsigned short kPort = 22222;
std::string uiFolder;

struct Connection : ServerConnectionState {
    bool live = true;    // not yet given back
    bool closing = false;
};

class FakeTransport : public ServerTransport {
public:
    void write(ServerConnectionState& c, const void* data, std::size_t length) override
    {
        auto& connection = static_cast<Connection&>(c);
        check(connection.live);
        check(data != nullptr || length == 0);
        volatile unsigned char sink = 0;
        for (std::size_t i = 0; i < length; ++i)
            sink ^= static_cast<const unsigned char*>(data)[i]; // every byte must be readable
        written += length;
    }
    void close(ServerConnectionState& c) override
    {
        auto& connection = static_cast<Connection&>(c);
        check(connection.live);
        connection.closing = true;
        connection.markClosed();
    }
    void retire(ServerConnectionState&) override { check(false); } // the protocol never retires one
    void answer(ServerConnectionState& c, FileAnswer answer) override
    {
        // Taken in pieces as a socket would take it, every byte through write().
        const std::size_t size = answer.size();
        std::size_t taken = 0;
        char piece[1024];
        long n;
        while ((n = answer.next(piece, sizeof piece)) > 0) {
            write(c, piece, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
        }
        check(n == 0 && answer.finished() && taken == size);
        close(c);
    }
    std::size_t written = 0;
};

// Canned pieces that lead the fuzzer into the deeper states quickly.
std::string canned(unsigned which)
{
    const std::string host = "Host: 127.0.0.1:" + std::to_string(kPort) + "\r\n";
    switch (which % 11) {
    case 0: return "GET /register/cpp?ui=1&idx=65535 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n";
    case 1: return "GET /register/cpp?ui=3&idx=0 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n";
    case 2:
        return "GET /controller/ws?ui=1&idx=0 HTTP/1.1\r\n" + host +
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    case 3: return "GET /controller/index.html HTTP/1.1\r\n" + host + "\r\n";
    case 4: return "GET /converter/index.html?idx=0 HTTP/1.1\r\n" + host + "\r\n";
    case 5: return std::string("\x01\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x20\x40", 14); // name of 8 bytes
    case 6: return std::string("\x01\x00\x00\x00\x0C\x00\x00\x00\x00\x00\x00\x00\x3E\x40", 14); // key 12 = 30
    case 7: return std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14); // replay
    case 8: // a masked binary frame with key 12 of control instance 0
        return std::string("\x82\x8E\x00\x00\x00\x00\x01\x00\x00\x00\x0C\x00\x00\x00\x00\x00\x00\x00\x3E\x40", 20);
    case 9: return "GET /main.js HTTP/1.1\r\n" + host + "\r\n";
    default: return std::string("\x88\x80\x00\x00\x00\x00", 6); // close frame
    }
}

void feed(Connection& c, ServerProtocol& protocol, const char* data, std::size_t length)
{
    while (length > 0) {
        std::size_t room = 0;
        char* space = c.readSpace(room);
        if (room == 0)
            return;
        const std::size_t n = length < room ? length : room;
        std::memcpy(space, data, n);
        c.received(n, protocol);
        data += n;
        length -= n;
    }
}

void removeUiFolder()
{
    std::remove((uiFolder + "/main.js").c_str());
    for (const char* folder : {"/converter", "/controller"}) {
        std::remove((uiFolder + folder + "/index.html").c_str());
        rmdir((uiFolder + folder).c_str());
    }
    rmdir(uiFolder.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The server's console lines would drown the fuzzer's own.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    char pattern[] = "/tmp/zev_fuzz_ui_XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    uiFolder = pattern;
    for (const char* folder : {"/converter", "/controller"}) {
        const std::string path = uiFolder + folder;
        mkdir(path.c_str(), 0700);
        FILE* page = std::fopen((path + "/index.html").c_str(), "wb");
        std::fputs("<html>idx:'XXXX' version:'VVVVVVVV' server:'SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS'</html>", page);
        std::fclose(page);
    }
    FILE* script = std::fopen((uiFolder + "/main.js").c_str(), "wb");
    for (int i = 0; i < 300; ++i) // a few write buffers long
        std::fputs("console.log('a line of the served script');\n", script);
    std::fclose(script);
    std::atexit(removeUiFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTransport transport;
    ServerProtocol protocol(transport, uiFolder);
    protocol.setPort(kPort);
    std::unique_ptr<Connection> connections[kConnections];
    for (auto& c : connections)
        c.reset(new Connection);

    std::size_t at = 0;
    while (at < size) {
        const uint8_t op = data[at++];
        Connection& c = *connections[op % kConnections];
        const unsigned action = op / kConnections;
        if (action < 11) {
            const std::string piece = canned(action);
            feed(c, protocol, piece.data(), piece.size());
        } else if (action == 11) {
            // The connection goes: detached, then reused as a fresh one.
            c.live = false;
            protocol.connectionClosed(c);
            c.reset();
            c.live = true;
            c.closing = false;
        } else {
            const std::size_t n = at < size ? data[at++] : 0;
            const std::size_t take = n < size - at ? n : size - at;
            feed(c, protocol, reinterpret_cast<const char*>(data + at), take);
            at += take;
        }
        if (c.closing)
            check(c.mode() == ServerConnectionState::Mode::Closed);
    }

    for (auto& c : connections) {
        c->live = false;
        protocol.connectionClosed(*c);
    }
    // With every connection gone, no instance is left (each drop removes
    // the states nobody is attached to).
    StateManager& state = protocol.getStateManager();
    for (unsigned kind = 0; kind < 4; ++kind)
        for (unsigned short n = 0; n < 8; ++n)
            check(!state.instanceExists(static_cast<UIID>(kind), n));
    return 0;
}

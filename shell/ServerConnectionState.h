#pragma once
#include <cstddef>
#include <memory>

#include "shell/UIMessage.h"

namespace ZEV {
namespace UI {

class ServerConnectionState;

// What the bytes of a server connection turn into.
class ConnectionEvents {
public:
    virtual ~ConnectionEvents() = default;
    // A complete request head: request line, headers and the empty line.
    virtual void onRequest(ServerConnectionState& connection, char* text, std::size_t length) = 0;
    // One message: 14 raw bytes from a plug-in, or the first 14 payload
    // bytes of a page's binary frame. A plug-in's key 4 message announces a
    // name and is not passed on.
    virtual void onMessage(ServerConnectionState& connection, const Message& message) = 0;
    // A plug-in's complete name, zero-terminated.
    virtual void onName(ServerConnectionState& connection, const char* name) = 0;
    // A page's ping, its payload unmasked: to be answered with a pong.
    virtual void onPing(ServerConnectionState& connection, const unsigned char* payload, std::size_t length) = 0;
    // The peer asked to close (close frame) or broke the protocol: a request
    // head longer than the read buffer, a frame over the payload limit, an
    // unmasked frame, a reserved opcode, a continuation frame outside a
    // fragmented message, or a name length that is not a whole number from
    // 1 to 65535.
    virtual void onCloseRequest(ServerConnectionState& connection) = 0;
};

// The byte state machine of one server connection, free of any socket: it
// assembles what arrives into request heads, then (once the connection has
// become a plug-in or a page) into 14-byte messages and names, or WebSocket
// frames, and hands every complete unit in the bytes received to the events.
// Read into readSpace(), then call received().
class ServerConnectionState {
public:
    enum class Mode { Request, Plugin, Page, Closed };

    // Room for a request head, and for several frames or messages at once.
    static constexpr std::size_t kReadBufferBytes = 4096;
    // Largest WebSocket payload a page may send.
    static constexpr unsigned long long kMaxFramePayload = 1024;

    ServerConnectionState() = default;
    ServerConnectionState(const ServerConnectionState&) = delete;
    ServerConnectionState& operator=(const ServerConnectionState&) = delete;

    // Where the next bytes go and how many fit (0 only while closed).
    char* readSpace(std::size_t& room);
    // n bytes were placed at readSpace(): hand out every complete unit.
    void received(std::size_t n, ConnectionEvents& events);

    // From now on the bytes are plug-in messages or WebSocket frames.
    void becomePlugin() { setMode(Mode::Plugin); }
    void becomePage() { setMode(Mode::Page); }
    // The kind and instance this connection registered for.
    void setRegistration(unsigned short uiid, unsigned short instance);
    // Nothing more is handed out.
    void markClosed();
    // A fresh connection again.
    void reset();

    Mode mode() const { return currentMode; }
    unsigned short uiid() const { return registeredUiid; }
    unsigned short instance() const { return registeredInstance; }
    // The connection's identity for the state manager's listeners.
    unsigned long identity() const { return reinterpret_cast<unsigned long>(this); }

private:
    void setMode(Mode mode) { if (currentMode != Mode::Closed) currentMode = mode; }
    std::size_t takeRequest(std::size_t at, ConnectionEvents& events);
    std::size_t takePluginUnit(std::size_t at, ConnectionEvents& events);
    std::size_t takeFrames(std::size_t at, ConnectionEvents& events);

    Mode currentMode = Mode::Request;
    unsigned short registeredUiid = static_cast<unsigned short>(UIID::None);
    unsigned short registeredInstance = kNoInstance;
    std::size_t used = 0; // bytes held in the read buffer
    std::unique_ptr<char[]> name; // the name being received, one byte more than announced
    std::size_t nameLength = 0;
    std::size_t nameReceived = 0;
    bool inFragmentedMessage = false; // a page's data frame without FIN came last
    char buffer[kReadBufferBytes];
};

} // namespace UI
} // namespace ZEV

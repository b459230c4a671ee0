#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "shell/FileAnswer.h"
#include "shell/ResourceManager.h"
#include "shell/ServerConnectionState.h"
#include "shell/StateManager.h"
#include "shell/UIMessage.h"

namespace ZEV {
namespace UI {

class PathParser;

// The network side the protocol answers through.
class ServerTransport {
public:
    virtual ~ServerTransport() = default;
    // Queues bytes for the peer of the connection (nothing once it closes).
    virtual void write(ServerConnectionState& connection, const void* data, std::size_t length) = 0;
    // Orderly close: bytes already queued still go out, nothing else follows.
    virtual void close(ServerConnectionState& connection) = 0;
    // Sends the answer as the peer takes it, then closes in order; nothing
    // the peer sends meanwhile is handed out.
    virtual void answer(ServerConnectionState& connection, FileAnswer answer) = 0;
    // Its handles have closed: the connection goes back to the pool.
    virtual void retire(ServerConnectionState& connection) = 0;
};

// What the UI server does with requests, messages and names: registration
// of plug-ins and pages, the relay through the state manager, and the static
// files with their placeholders. Free of sockets; runs on the server's loop
// thread only.
//
// Who may do what: a page's request and upgrade must name this server as
// Host (127.0.0.1 or localhost with the server's port), and an upgrade's
// Origin, when present, must be this server; a plug-in registration carries
// no Origin and no Host other than this server. A connection changes only
// the kind and instance it registered for, values that are not finite are
// dropped, and pages cannot set names. Only requests that pass these checks
// are shown on the console, one printable line each.
class ServerProtocol : public ConnectionEvents {
public:
    ServerProtocol(ServerTransport& transport, std::string uiFolder);

    // The port the server listens on: pages are told it and requests must name it.
    void setPort(unsigned short port);
    // "127.0.0.1:" and the port.
    const std::string& address() const { return serverAddress; }

    StateManager& getStateManager() { return state; }
    const ResourceManager& resources() const { return files; }

    // The connection has gone: detach it from every instance.
    void connectionClosed(ServerConnectionState& connection);

    // The latest time stamp a page sent, and when it arrived.
    double lastTimestamp() const { return timestampValue; }

    void onRequest(ServerConnectionState& connection, char* text, std::size_t length) override;
    void onMessage(ServerConnectionState& connection, const Message& message) override;
    void onName(ServerConnectionState& connection, const char* name) override;
    void onPing(ServerConnectionState& connection, const unsigned char* payload, std::size_t length) override;
    void onCloseRequest(ServerConnectionState& connection) override;

private:
    void registerCppConnection(unsigned short uiid, int instance, ServerConnectionState& connection);
    void registerWebsocket(ServerConnectionState& connection, const std::string& key, unsigned short uiid,
                           unsigned short instance);
    void requestHTTPResource(const std::string& target, ServerConnectionState& connection);
    // Fills the placeholders; false when the page names no existing instance.
    bool editHTMLResponse(char* page, std::size_t size, const PathParser& target);
    // The instance a page request without "idx" gets (see the .cpp).
    unsigned short instanceForPage(UIID uiid);
    void attached(unsigned short uiid, unsigned short instance);

    bool namesThisServer(std::string_view host) const;
    bool isThisServersOrigin(std::string_view origin) const;
    void writeText(ServerConnectionState& connection, const std::string& text);

    ServerTransport& transport;
    StateManager state;
    ResourceManager files;
    unsigned short port = 0;
    std::string serverAddress;
    double timestampValue = 0.0;
    std::chrono::steady_clock::time_point timestampTime{};
    // Per kind with a table: the instance made for pages requested without
    // "idx" that nothing has attached to yet, or -1.
    int pageInstance[4] = {-1, -1, -1, -1};
};

} // namespace UI
} // namespace ZEV

#pragma once
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <uv.h>

#include "shell/Project.h"
#include "shell/ServerConnection.h"
#include "shell/ServerProtocol.h"
#include "shell/TPool.h"
#include "shell/UIServer.h"

namespace ZEV {
namespace UI {

// The UI server on libuv: one loop thread runs every callback, the
// connections, the protocol and its state manager, so none of them locks.
// The thread that builds the server runs the starts; the one that destroys
// it only wakes the loop to close everything and joins it.
class Server final : public IServer, private ServerTransport {
public:
    using Connection = ServerConnection;

    static constexpr unsigned short kDefaultPort = 22222;
    static constexpr unsigned long kConnections = 256;
    static constexpr int kBacklog = 256;

    explicit Server(const StartCallback& callback);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    Status getState() override { return static_cast<Status>(status.load()); }
    StateManager& getStateManager() { return protocol.getStateManager(); }

    // HOME + "/Library/Application Support/Orvane Ambiora/UI"; empty when
    // HOME is not set (no files are then served).
    static std::string pathToUIResources();

    // Listens on 127.0.0.1:port (0: any free port); the result is the status.
    void start(unsigned short port);
    // "127.0.0.1:" and the bound port, which it also stores.
    std::string getSocketNameAndPort();

    Connection* getAvailableConnection() { return connections.acquire(); }

    // The most bytes one connection has had queued on its socket at once
    // since the server started (safe from any thread).
    std::size_t mostBytesQueued() const { return peakBytesQueued.load(std::memory_order_relaxed); }
    void noteBytesQueued(std::size_t bytes)
    {
        if (bytes > peakBytesQueued.load(std::memory_order_relaxed))
            peakBytesQueued.store(bytes, std::memory_order_relaxed); // stored on the loop thread only
    }

    // Detaches a closed connection from every instance and returns it to the pool.
    void retireConnection(Connection* connection);

private:
    static void onConnection(uv_stream_t* listening, int status);
    static void onAlloc(uv_handle_t* handle, size_t suggested, uv_buf_t* buffer);
    static void onRead(uv_stream_t* stream, ssize_t count, const uv_buf_t* buffer);
    static void onStop(uv_async_t* wakeUp);
    static void onLoopTurnEnd(uv_check_t* check);

    void write(ServerConnectionState& connection, const void* data, std::size_t length) override;
    void close(ServerConnectionState& connection) override;
    void answer(ServerConnectionState& connection, FileAnswer answer) override;
    void retire(ServerConnectionState& connection) override;

    void refuse(); // accepts the pending connection and closes it at once
    void runLoop();
    void releaseLoop();

    unsigned short port = 0;
    std::atomic<int> status{static_cast<int>(Status::Idle)};
    std::atomic<std::size_t> peakBytesQueued{0};
    uv_tcp_t listener;
    uv_loop_t loop;
    TPool<Connection, kConnections> connections;
    std::thread loopThread;
    uv_async_t stopWakeUp;
    uv_check_t flushCheck; // hands partly filled write buffers to the sockets once per loop turn
    ServerProtocol protocol; // holds the resource manager and the state manager
    Project project;         // built and destroyed with the server; nothing is recorded

    bool loopReady = false;
    bool listenerReady = false;
    Connection* live = nullptr; // connections in use, newest first
    char discard[1024];         // where bytes go that arrive while closing
};

} // namespace UI
} // namespace ZEV

#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <uv.h>

#include "shell/FileAnswer.h"
#include "shell/ServerConnectionState.h"
#include "shell/TPool.h"

namespace ZEV {
namespace UI {

class Server;
class ServerTransport;

// One TCP connection of the UI server: its socket and timer handles, its
// byte state machine (the base) and its pool of write buffers. Lives in the
// server's pool and is used on the server's loop thread only.
//
// Closing is idempotent and always ends in both handles being closed, after
// which the server takes the connection back: an orderly close() sends what
// is queued, shuts the sending side down and waits (bounded) for the peer to
// end; closeHandles() ends at once, cancelling pending writes. A file answer
// ends in the orderly close once its last byte is queued.
class ServerConnection : public ServerConnectionState {
public:
    static constexpr std::size_t kWriteBufferBytes = 1024;
    static constexpr unsigned long kWriteBuffers = 128;
    // A connection that has not become a plug-in or page by then is closed.
    static constexpr uint64_t kRequestTimeoutMs = 3000;
    // How long an orderly close waits for the peer before it ends anyway.
    static constexpr uint64_t kLingerTimeoutMs = 3000;
    // Write buffers a plug-in or page may hold unwritten (about 1 MiB)
    // before it counts as a peer that does not read and is dropped.
    static constexpr unsigned long kMaxBuffersInFlight = 1024;
    // A file answer goes out in chunks of this size, at most kAnswerChunks
    // queued at a time; each written chunk is refilled from the file.
    static constexpr std::size_t kAnswerChunkBytes = 32 * 1024;
    static constexpr int kAnswerChunks = 2;
    // The system's send buffer of a socket that carries a file answer: left
    // to grow by itself, it would hold megabytes for each peer that does not read.
    static constexpr int kAnswerSendBufferBytes = 256 * 1024;

    // Built with the connection but left untouched until first used, so the
    // pages of a server's 32768 buffers are only mapped as they are needed.
    struct WriteBuffer {
        WriteBuffer() {}
        uv_write_t request; // user data: this buffer
        unsigned char data[kWriteBufferBytes];
        ServerConnection* owner;
        bool fromHeap; // taken from the heap when the pool was empty; deleted after its write
    };

    ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Initialises the handles on the loop; false when that fails.
    bool open(uv_loop_t* loop, Server* server, ServerTransport& transport);
    uv_tcp_t* getStream() { return &stream; }
    Server* owner() const { return server; }
    bool isOpen() const { return phase == Phase::Open; }
    bool isShuttingDown() const { return phase == Phase::ShuttingDown; }

    // Appends the bytes to the connection's current write buffer; each full
    // buffer is handed to the socket at once, a partly filled one by flush()
    // (the server flushes every connection at the end of each loop turn).
    // Nothing is queued once the connection is closing. A plug-in or page
    // that would need more than kMaxBuffersInFlight buffers is closed.
    void write(const void* data, std::size_t length);
    void flush();
    // Sends the answer through kAnswerChunks chunks, refilled as the socket
    // drains, then closes in order. The peer has
    // kLingerTimeoutMs from now to take it all and end; what it sends
    // meanwhile is dropped.
    void sendAnswer(FileAnswer&& answer);
    bool hasPendingBytes() const { return pending != nullptr; }
    // The orderly close; while a file answer is being sent, that answer ends
    // in it anyway.
    void close();
    void closeHandles();
    // The peer ended its side: the orderly close starts (a file answer still
    // goes out whole first) and need not wait for the peer.
    void peerEnded();
    // Arms the timer: the request timeout while open, the linger timeout
    // while shutting down.
    void startTimer(uint64_t milliseconds);
    void stopTimer();

    // The server's list of connections in use.
    ServerConnection* previousLive = nullptr;
    ServerConnection* nextLive = nullptr;

private:
    enum class Phase { Free, Open, ShuttingDown, Closing };

    // One piece of a file answer handed to the socket.
    struct AnswerChunk {
        uv_write_t request; // user data: this chunk
        ServerConnection* owner = nullptr;
        std::size_t length = 0; // queued, not yet written; 0 when free
    };

    static void onWritten(uv_write_t* request, int status);
    static void onChunkWritten(uv_write_t* request, int status);
    static void onShutdown(uv_shutdown_t* request, int status);
    static void onTimer(uv_timer_t* timer);
    static void onClosed(uv_handle_t* handle);
    static void releaseBuffer(WriteBuffer* buffer);
    WriteBuffer* takeBuffer();
    bool shutDown();
    void continueAnswer();
    void endAnswer();
    bool chunkQueued() const;
    // The bytes queued on the socket now, for the server's record.
    void noteQueued();

    uv_tcp_t stream;
    uv_timer_t timer;
    uv_shutdown_t shutdownRequest;
    TPool<WriteBuffer, kWriteBuffers> writeBuffers;
    Server* server = nullptr;
    ServerTransport* transport = nullptr;
    Phase phase = Phase::Free;
    int openHandles = 0;
    bool readEnded = false;
    bool shutdownDone = false; // everything queued has gone out
    WriteBuffer* pending = nullptr; // being filled, not yet handed to the socket
    std::size_t pendingLength = 0;
    unsigned long buffersInFlight = 0; // handed to the socket, not yet written
    unsigned long heapBuffers = 0;
    FileAnswer answer;
    bool answering = false;
    AnswerChunk chunks[kAnswerChunks];
    std::unique_ptr<char[]> chunkData; // kAnswerChunks chunks, while any is in use
};

} // namespace UI
} // namespace ZEV

/*
 * Moves bytes from the server to one peer through libuv and takes the connection down again. Small
 * writes gather in one pending buffer that flush() hands to the socket, while a file answer is
 * read piece by piece into a few chunks, each refilled from its own write callback. The phase goes
 * from Free to Open, through ShuttingDown when the close is orderly, then to Closing and back to
 * Free. Callbacks can still arrive after a close has begun, so they look at the phase before going
 * on, and memory handed to the socket stays allocated until its write has called back.
 */
#include "shell/ServerConnection.h"

#include <cstring>
#include <new>

#include "shell/ServerProtocol.h"
#include "shell/UIConsole.h"
#include "shell/UIServerImpl.h"

namespace ZEV {
namespace UI {

ServerConnection::ServerConnection() = default;

bool ServerConnection::open(uv_loop_t* loop, Server* owner, ServerTransport& network)
{
    server = owner;
    transport = &network;
    // A failure returns before the phase is set, so a free connection stays free and
    // closeHandles() has no effect on it.
    if (uv_tcp_init(loop, &stream) != 0)
        return false;
    uv_timer_init(loop, &timer); // cannot fail
    stream.data = this;
    timer.data = this;
    shutdownRequest.data = this;
    phase = Phase::Open;
    // The stream and the timer each report to onClosed(), which counts this down to find the last
    // one.
    openHandles = 2;
    readEnded = false;
    shutdownDone = false;
    return true;
}

void ServerConnection::write(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With nothing pending, 2500 bytes fill and send two buffers of 1024 and leave 452 for a later
    // flush(). When takeBuffer() gives none, the rest is dropped: the connection is closing by
    // then.
    while (length > 0 && phase == Phase::Open) {
        if (pending == nullptr && (pending = takeBuffer()) == nullptr)
            return;
        const std::size_t room = kWriteBufferBytes - pendingLength;
        const std::size_t piece = length < room ? length : room;
        std::memcpy(pending->data + pendingLength, bytes, piece);
        pendingLength += piece;
        bytes += piece;
        length -= piece;
        if (pendingLength == kWriteBufferBytes)
            flush();
    }
}

ServerConnection::WriteBuffer* ServerConnection::takeBuffer()
{
    if (WriteBuffer* buffer = writeBuffers.acquire()) {
        buffer->request.data = buffer;
        buffer->owner = this;
        buffer->fromHeap = false;
        return buffer;
    }
    // Reached only with the pool empty. The limit spares a connection in Request mode, or one
    // already marked closed, which goes on with heap buffers.
    const bool relaying = mode() == Mode::Plugin || mode() == Mode::Page;
    if (relaying && buffersInFlight >= kMaxBuffersInFlight) {
        closeHandles(); // a peer that does not read
        return nullptr;
    }
    auto* buffer = new (std::nothrow) WriteBuffer;
    if (buffer == nullptr) {
        closeHandles();
        return nullptr;
    }
    buffer->request.data = buffer;
    buffer->owner = this;
    buffer->fromHeap = true;
    ++heapBuffers;
    return buffer;
}

void ServerConnection::flush()
{
    if (pending == nullptr)
        return;
    WriteBuffer* buffer = pending;
    const uv_buf_t view = uv_buf_init(reinterpret_cast<char*>(buffer->data), static_cast<unsigned>(pendingLength));
    // From here the buffer belongs to the write: it comes back in onWritten(), or just below if
    // uv_write() refuses it, since no callback follows then.
    pending = nullptr;
    pendingLength = 0;
    if (uv_write(&buffer->request, reinterpret_cast<uv_stream_t*>(&stream), &view, 1, onWritten) != 0) {
        releaseBuffer(buffer);
        consoleLine("Error writing ");
        return;
    }
    ++buffersInFlight;
    noteQueued();
}

void ServerConnection::sendAnswer(FileAnswer&& next)
{
    if (phase != Phase::Open || answering)
        return;
    markClosed(); // the request is answered: nothing more is handed out
    // Bytes written earlier must be queued ahead of the first chunk.
    flush();
    if (!chunkData)
        chunkData.reset(new (std::nothrow) char[kAnswerChunks * kAnswerChunkBytes]);
    if (!chunkData) {
        closeHandles();
        return;
    }
    int sendBuffer = kAnswerSendBufferBytes;
    if (uv_send_buffer_size(reinterpret_cast<uv_handle_t*>(&stream), &sendBuffer) != 0)
        consoleLine("Error sizing a send buffer");
    answer = std::move(next);
    answering = true;
    // Replaces the time the timer had left. No chunk restarts it, so the limit spans the whole
    // answer and the wait for the peer's end.
    startTimer(kLingerTimeoutMs);
    continueAnswer();
}

// Refills and queues every free chunk; once the last byte is queued, the
// orderly close follows.
void ServerConnection::continueAnswer()
{
    // The socket sends in queueing order, so any free chunk may take the next piece. If next()
    // fills its space each time, an answer of 70000 bytes goes out as 32768, 32768 and 4464, the
    // third reusing the chunk that was written first.
    for (int i = 0; i < kAnswerChunks && answering && phase == Phase::Open; ++i) {
        AnswerChunk& chunk = chunks[i];
        if (chunk.length != 0)
            continue;
        if (answer.finished()) {
            endAnswer();
            return;
        }
        char* data = chunkData.get() + i * kAnswerChunkBytes;
        const long n = answer.next(data, kAnswerChunkBytes);
        if (n <= 0) {
            // The file lost bytes since it was opened: the answer cannot be
            // completed, so the peer must not take it for whole.
            consoleLine("Error reading a served file");
            closeHandles();
            return;
        }
        chunk.owner = this;
        chunk.request.data = &chunk;
        chunk.length = static_cast<std::size_t>(n);
        const uv_buf_t view = uv_buf_init(data, static_cast<unsigned>(n));
        if (uv_write(&chunk.request, reinterpret_cast<uv_stream_t*>(&stream), &view, 1, onChunkWritten) != 0) {
            // No callback will free this chunk, and chunkQueued() would go on counting it.
            chunk.length = 0;
            consoleLine("Error writing ");
            closeHandles();
            return;
        }
        noteQueued();
    }
    // Covers a last piece that went into the last chunk, where the loop ends without another look
    // at finished().
    if (answering && phase == Phase::Open && answer.finished())
        endAnswer();
}

void ServerConnection::endAnswer()
{
    answer = FileAnswer();
    answering = false;
    shutDown(); // after the chunks still queued; the timer started with the answer keeps running
}

bool ServerConnection::chunkQueued() const
{
    for (const AnswerChunk& chunk : chunks)
        if (chunk.length != 0)
            return true;
    return false;
}

void ServerConnection::noteQueued()
{
    // Counts each small buffer as full, so this is an upper bound: 3 buffers and one full chunk
    // give 3072 + 32768 = 35840.
    std::size_t bytes = buffersInFlight * kWriteBufferBytes;
    for (const AnswerChunk& chunk : chunks)
        bytes += chunk.length;
    server->noteBytesQueued(bytes);
}

void ServerConnection::onChunkWritten(uv_write_t* request, int status)
{
    auto* chunk = static_cast<AnswerChunk*>(request->data);
    ServerConnection* owner = chunk->owner;
    // Must come before continueAnswer(), which refills only chunks of length 0.
    chunk->length = 0;
    if (status < 0 && status != UV_ECANCELED)
        consoleLine("Error writing ");
    if (owner->answering && owner->phase == Phase::Open) {
        if (status < 0)
            owner->closeHandles(); // the peer has gone: the rest of the file is not sent
        else
            owner->continueAnswer();
    } else if (!owner->chunkQueued()) {
        // No more pieces follow, and the last queued chunk has been written, so the socket no
        // longer reads this memory.
        owner->chunkData.reset();
    }
}

void ServerConnection::releaseBuffer(WriteBuffer* buffer)
{
    // Read first, because the buffer may be deleted below.
    ServerConnection* owner = buffer->owner;
    if (buffer->fromHeap) {
        --owner->heapBuffers;
        delete buffer;
    } else {
        owner->writeBuffers.release(buffer);
    }
}

void ServerConnection::onWritten(uv_write_t* request, int status)
{
    auto* buffer = static_cast<WriteBuffer*>(request->data);
    ServerConnection* owner = buffer->owner;
    if (status < 0 && status != UV_ECANCELED)
        consoleLine("Error writing ");
    // Also runs for writes cancelled by closeHandles(), so the count and the pool are restored on
    // that path too.
    --owner->buffersInFlight;
    releaseBuffer(buffer);
}

void ServerConnection::close()
{
    if (phase != Phase::Open || answering)
        return;
    // A failed shutDown() has already closed the handles, so there is nothing left to time.
    if (shutDown())
        startTimer(kLingerTimeoutMs);
}

bool ServerConnection::shutDown()
{
    // Must precede uv_shutdown(), which lets queued writes finish but admits no later ones.
    flush();
    phase = Phase::ShuttingDown;
    markClosed();
    if (uv_shutdown(&shutdownRequest, reinterpret_cast<uv_stream_t*>(&stream), onShutdown) != 0) {
        closeHandles();
        return false;
    }
    return true;
}

void ServerConnection::onShutdown(uv_shutdown_t* request, int status)
{
    // Everything queued went out; the handles close when the peer ends
    // (read end or error) or the linger timer runs out.
    auto* connection = static_cast<ServerConnection*>(request->data);
    connection->shutdownDone = true;
    // If the peer ended first, nothing is left to wait for. After a cancelled shutdown the phase
    // is already Closing and the call does nothing.
    if (status != 0 || connection->readEnded)
        connection->closeHandles();
}

void ServerConnection::peerEnded()
{
    readEnded = true;
    // During a file answer close() returns at once; readEnded then makes onShutdown() close the
    // handles when the answer is out.
    if (phase == Phase::Open)
        close();
    else if (phase == Phase::ShuttingDown && shutdownDone)
        closeHandles();
}

void ServerConnection::closeHandles()
{
    // libuv does not allow a handle to be closed twice, and several paths can end up here for one
    // connection.
    if (phase == Phase::Free || phase == Phase::Closing)
        return;
    phase = Phase::Closing;
    markClosed();
    answer = FileAnswer(); // closes the file
    answering = false;
    // This buffer was never handed to the socket, so no write callback would give it back. Chunk
    // memory stays, as cancelled writes may still refer to it.
    if (pending != nullptr) {
        releaseBuffer(pending);
        pending = nullptr;
        pendingLength = 0;
    }
    uv_close(reinterpret_cast<uv_handle_t*>(&stream), onClosed);
    uv_close(reinterpret_cast<uv_handle_t*>(&timer), onClosed);
}

void ServerConnection::onClosed(uv_handle_t* handle)
{
    auto* connection = static_cast<ServerConnection*>(handle->data);
    // The hand-back comes last, with the phase already Free, since the transport may reuse the
    // connection from then on.
    if (--connection->openHandles == 0) {
        connection->phase = Phase::Free;
        connection->chunkData.reset(); // every write has called back by now
        connection->transport->retire(*connection);
    }
}

void ServerConnection::startTimer(uint64_t milliseconds)
{
    // A handle being closed must not be started again. The repeat of 0 makes the timer fire once.
    if (phase == Phase::Open || phase == Phase::ShuttingDown)
        uv_timer_start(&timer, onTimer, milliseconds, 0);
}

void ServerConnection::stopTimer()
{
    if (phase == Phase::Open || phase == Phase::ShuttingDown)
        uv_timer_stop(&timer);
}

void ServerConnection::onTimer(uv_timer_t* timer)
{
    auto* connection = static_cast<ServerConnection*>(timer->data);
    // A plug-in or page that is still open ignores the timer, so a request timeout left running
    // does it no harm.
    if (connection->phase == Phase::Open) {
        if (connection->answering)
            connection->closeHandles(); // the answer was not taken in time
        else if (connection->mode() == Mode::Request)
            connection->close(); // no request made it a plug-in or page in time
    } else
        connection->closeHandles();
}

} // namespace UI
} // namespace ZEV

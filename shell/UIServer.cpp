/*
 * Runs the UI server on a single libuv loop thread. The constructor tries the default port, then
 * any free one, and reports the outcome through the callback. Each accepted connection comes from
 * a pool and joins the live list; its bytes go to the connection together with the protocol, whose
 * replies return through write, close, answer and retire. Pending output is flushed once per loop
 * turn. The destructor wakes the loop, which closes its handles and ends, and then joins the
 * thread.
 */
#include "shell/UIServer.h"

#include <csignal>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <system_error>

#include "shell/AddressFile.h"
#include "shell/UIConsole.h"
#include "shell/UserFolders.h"
#include "shell/UIServerImpl.h"

namespace ZEV {
namespace UI {

IServer::~IServer() = default;

std::unique_ptr<IServer> IServer::createServer(StartCallback callback)
{
    return std::unique_ptr<IServer>(new Server(callback));
}

std::string Server::pathToUIResources()
{
    const std::string folder = applicationSupportFolder();
    return folder.empty() ? folder : folder + "/UI";
}

Server::Server(const StartCallback& callback) : protocol(*this, pathToUIResources())
{
    start(kDefaultPort);
    // Any failure leads to the second attempt, not just a taken port. It can reuse the same loop
    // member because a failed start has released it.
    if (getState() != Status::Running)
        start(0);
    if (callback)
        callback(port, getState());
}

Server::~Server()
{
    status.exchange(static_cast<int>(Status::Closing));
    // Joinable only after a successful start; a failed one has already closed its loop.
    // uv_async_send is the one libuv call meant for use from another thread, so the closing itself
    // happens in onStop. The loop may be closed only after the join, when nothing runs on it.
    if (loopThread.joinable()) {
        uv_async_send(&stopWakeUp);
        loopThread.join();
        uv_loop_close(&loop);
        loopReady = false;
    }
}

void Server::start(unsigned short requested)
{
    port = requested;
    status.exchange(static_cast<int>(Status::Starting));

    // Releases first, so that the loop and listener can be initialised again by another start,
    // then leaves port 0 for the callback to report.
    auto fail = [this](Status failure) {
        releaseLoop();
        port = 0;
        status.exchange(static_cast<int>(failure));
    };

    if (uv_loop_init(&loop) != 0) {
        status.exchange(static_cast<int>(Status::ServerSocketInitFailed));
        port = 0;
        return;
    }
    loopReady = true;
    uv_async_init(&loop, &stopWakeUp, onStop);
    stopWakeUp.data = this;
    // A check handle runs right after the loop has polled for I/O, so the flush follows the reads
    // of the same turn.
    uv_check_init(&loop, &flushCheck);
    flushCheck.data = this;
    uv_check_start(&flushCheck, onLoopTurnEnd);

    sockaddr_in address;
    if (uv_ip4_addr("127.0.0.1", requested, &address) != 0)
        return fail(Status::ServerAddressFailed);
    if (uv_tcp_init(&loop, &listener) != 0)
        return fail(Status::ServerSocketInitFailed);
    listener.data = this;
    listenerReady = true;
    if (uv_tcp_bind(&listener, reinterpret_cast<const sockaddr*>(&address), 0) != 0)
        return fail(Status::BindFailed);
    // libuv may report a port already in use only here and not at the bind, so that case can end
    // as ListenFailed.
    if (uv_listen(reinterpret_cast<uv_stream_t*>(&listener), kBacklog, onConnection) != 0)
        return fail(Status::ListenFailed);

    // Done before the thread exists: port 0 is replaced by the number the system chose, and the
    // protocol knows it before the first connection is handled.
    const std::string addressText = getSocketNameAndPort();
    protocol.setPort(port);

    try {
        loopThread = std::thread([this] { runLoop(); });
    } catch (const std::system_error&) {
        // No loop thread is running in this case, so releaseLoop may run the loop on the calling
        // thread.
        return fail(Status::ListenFailed);
    }
    // Waits until the loop thread has stored Running. The constructor therefore sees the final
    // status, and a later Closing from the destructor cannot be overwritten by a late Running.
    while (getState() != Status::Running)
        sched_yield();

    // A failed write is only logged; the server keeps running.
    if (!writeAddressFile(kServerAddressFile, addressText))
        consoleLine("Failed to create ui server address tmp file");
    consoleLine("UIServer started on " + addressText);
}

void Server::runLoop()
{
    // A peer that resets its connection must not end the host process: the
    // writes of this thread get EPIPE instead of the signal.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    status.exchange(static_cast<int>(Status::Running));
    uv_run(&loop, UV_RUN_DEFAULT);
}

// Closes what a failed start opened and lets the closes complete, so the
// next start begins on a fresh loop.
void Server::releaseLoop()
{
    if (!loopReady)
        return;
    if (listenerReady)
        uv_close(reinterpret_cast<uv_handle_t*>(&listener), nullptr);
    uv_close(reinterpret_cast<uv_handle_t*>(&stopWakeUp), nullptr);
    uv_close(reinterpret_cast<uv_handle_t*>(&flushCheck), nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
    listenerReady = false;
    loopReady = false;
}

std::string Server::getSocketNameAndPort()
{
    sockaddr_storage bound;
    int length = sizeof bound;
    // The port arrives in network byte order, hence ntohs. If the query fails, port keeps the
    // requested number.
    if (uv_tcp_getsockname(&listener, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        if (bound.ss_family == AF_INET)
            port = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        else if (bound.ss_family == AF_INET6)
            port = ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    }
    return "127.0.0.1:" + std::to_string(port);
}

// On the loop thread, when the destructor asks: close the listener, every
// connection and the wake-up itself; the loop returns once all have closed.
void Server::onStop(uv_async_t* wakeUp)
{
    auto* server = static_cast<Server*>(wakeUp->data);
    uv_close(reinterpret_cast<uv_handle_t*>(&server->listener), nullptr);
    server->listenerReady = false;
    // Reading nextLive after closeHandles requires that the call does not retire the connection at
    // once, since retireConnection clears that link and the walk would stop early.
    for (Connection* c = server->live; c != nullptr; c = c->nextLive)
        c->closeHandles();
    uv_close(reinterpret_cast<uv_handle_t*>(&server->flushCheck), nullptr);
    uv_close(reinterpret_cast<uv_handle_t*>(wakeUp), nullptr);
}

// Everything the relay wrote during this turn of the loop goes out now, in
// as few socket writes as possible.
void Server::onLoopTurnEnd(uv_check_t* check)
{
    auto* server = static_cast<Server*>(check->data);
    for (Connection* c = server->live; c != nullptr; c = c->nextLive)
        if (c->hasPendingBytes())
            c->flush();
}

void Server::onConnection(uv_stream_t* listening, int status)
{
    auto* server = static_cast<Server*>(listening->data);
    if (status != 0)
        return;
    Connection* connection = server->getAvailableConnection();
    if (connection == nullptr) {
        server->refuse(); // all in use: keep accepting, close the newcomer
        return;
    }
    if (!connection->open(&server->loop, server, *server)) {
        // The connection is not in the live list yet, so it goes straight back to the pool and not
        // through retireConnection.
        server->connections.release(connection);
        server->refuse();
        return;
    }
    // Linked before the accept, so a failure below can take the normal closing path, where
    // retireConnection expects a listed connection. With A at the head, a new B gets nextLive A, A
    // gets previousLive B, and live becomes B.
    connection->nextLive = server->live;
    if (server->live != nullptr)
        server->live->previousLive = connection;
    server->live = connection;

    if (uv_accept(listening, reinterpret_cast<uv_stream_t*>(connection->getStream())) != 0 ||
        uv_read_start(reinterpret_cast<uv_stream_t*>(connection->getStream()), onAlloc, onRead) != 0) {
        connection->closeHandles();
        return;
    }
    // Limits how long a peer may take over its request; onRead stops the timer once the mode is
    // Plugin or Page.
    connection->startTimer(Connection::kRequestTimeoutMs);
}

// The newcomer has to be accepted even to be turned away, because libuv holds back further
// connections while one is pending. The handle is on the heap since libuv uses it until the close
// callback, which deletes it.
void Server::refuse()
{
    auto* handle = new (std::nothrow) uv_tcp_t;
    if (handle == nullptr)
        return;
    if (uv_tcp_init(&loop, handle) != 0) {
        delete handle;
        return;
    }
    uv_accept(reinterpret_cast<uv_stream_t*>(&listener), reinterpret_cast<uv_stream_t*>(handle));
    uv_close(reinterpret_cast<uv_handle_t*>(handle),
             [](uv_handle_t* closed) { delete reinterpret_cast<uv_tcp_t*>(closed); });
}

void Server::onAlloc(uv_handle_t* handle, size_t, uv_buf_t* buffer)
{
    auto* connection = static_cast<Connection*>(handle->data);
    std::size_t room = 0;
    char* space = connection->readSpace(room);
    // An empty buffer would make libuv report UV_ENOBUFS to onRead, which would close the
    // connection as on an error. The shared discard area avoids that.
    if (!connection->isOpen() || room == 0) { // closing, or answered and sending the file
        space = connection->owner()->discard;
        room = sizeof connection->owner()->discard;
    }
    *buffer = uv_buf_init(space, static_cast<unsigned>(room));
}

void Server::onRead(uv_stream_t* stream, ssize_t count, const uv_buf_t*)
{
    auto* connection = static_cast<Connection*>(stream->data);
    // In libuv a count of zero means nothing to read right now, not the end of the stream.
    if (count == 0)
        return;
    if (count < 0) {
        // End of stream: what is queued still goes out. An error: close at once.
        if (count == UV_EOF && (connection->isOpen() || connection->isShuttingDown())) {
            connection->peerEnded();
        } else {
            connection->closeHandles();
        }
        return;
    }
    if (!connection->isOpen())
        return; // bytes after our close are dropped
    Server* server = connection->owner();
    connection->received(static_cast<std::size_t>(count), server->protocol);
    // Mode and open state are read after received, which may have changed either.
    const Connection::Mode mode = connection->mode();
    if (connection->isOpen() && (mode == Connection::Mode::Plugin || mode == Connection::Mode::Page))
        connection->stopTimer();
}

void Server::write(ServerConnectionState& connection, const void* data, std::size_t length)
{
    // The downcast holds only while every ServerConnectionState given to the protocol is the base
    // of a Connection.
    static_cast<Connection&>(connection).write(data, length);
}

void Server::close(ServerConnectionState& connection) { static_cast<Connection&>(connection).close(); }

void Server::answer(ServerConnectionState& connection, FileAnswer fileAnswer)
{
    static_cast<Connection&>(connection).sendAnswer(std::move(fileAnswer));
}

void Server::retire(ServerConnectionState& connection) { retireConnection(&static_cast<Connection&>(connection)); }

void Server::retireConnection(Connection* connection)
{
    // Without a previous connection this one is the head of the list, so live itself moves on.
    if (connection->previousLive != nullptr)
        connection->previousLive->nextLive = connection->nextLive;
    else
        live = connection->nextLive;
    if (connection->nextLive != nullptr)
        connection->nextLive->previousLive = connection->previousLive;
    connection->previousLive = connection->nextLive = nullptr;

    // The order matters: the protocol lets go of the connection while its state is intact, then
    // the state is cleared, and only then may the pool hand it out again.
    protocol.connectionClosed(*connection);
    connection->reset();
    connections.release(connection);
}

} // namespace UI
} // namespace ZEV

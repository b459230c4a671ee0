#include "shell/UIClient.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <string>
#include <thread>

#include "shell/UIClientImpl.h"
#include "shell/UIConsole.h"
#include "shell/UIRegistration.h"

namespace ZEV {
namespace UI {

IClient::~IClient() = default;

std::unique_ptr<IClient> IClient::createClient(const char* host, unsigned short port, EventHandler& handler,
                                               UIID uiid)
{
    return std::unique_ptr<IClient>(new Client(host, port, handler, uiid, kNoInstance));
}

std::unique_ptr<IClient> IClient::createClient(const char* host, unsigned short port, EventHandler& handler,
                                               UIID uiid, unsigned short instance)
{
    return std::unique_ptr<IClient>(new Client(host, port, handler, uiid, instance));
}

namespace {

void sleepOneMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

bool isNameLength(double value)
{
    return value >= 1.0 && value <= static_cast<double>(kMaxNameBytes) && std::floor(value) == value;
}

} // namespace

Client::Client(const char* host, unsigned short port, const EventHandler& events, UIID kind, int number)
    : io(ClientIOThread::get()), ioThreadId(io->getThreadId()), handler(events),
      uiid(static_cast<unsigned short>(kind)), instance(number), queue(kSlots)
{
    if (host == nullptr || uv_ip4_addr(host, port, &address) != 0) {
        setStatus(Status::AddressFailed);
        return;
    }
    while (io->runOnIOThread(this, [](void* self) { static_cast<Client*>(self)->connectJob(); }) != 0)
        sched_yield();

    for (int i = 0; i < kWaitSteps && getStatus() == Status::Closed; ++i)
        sleepOneMillisecond();
    if (getStatus() != Status::Connected)
        return; // no connection: nothing to register on
    connectToInstance(kind, number);
    for (int i = 0; i < kWaitSteps && getStatus() == Status::Connected && !answered.load(); ++i)
        sleepOneMillisecond();
}

Client::~Client()
{
    close();
    // Slots that were never written may still own a name's bytes.
    while (queue.dequeue([](Msg& slot) {
        delete[] slot.outside;
        slot.outside = nullptr;
    })) {
    }
}

// --- Connecting and registering ---

void Client::connectJob()
{
    if (uv_tcp_init(io->getLoop(), &tcp) != 0) {
        setStatus(Status::SocketInitFailed);
    } else {
        tcp.data = this;
        tcpReady = true;
        ++handlesOpen;
        connectRequest.data = this;
        if (uv_tcp_connect(&connectRequest, &tcp, reinterpret_cast<const sockaddr*>(&address), onConnect) != 0)
            setStatus(Status::ConnectFailed);
    }
    callAsyncInit();
}

void Client::callAsyncInit()
{
    if (uv_async_init(io->getLoop(), &wakeUp, onDrain) != 0)
        return;
    wakeUp.data = this;
    wakeUpReady = true;
    ++handlesOpen;
    wakeUpOpen.store(true);
    // Paired with the senders' increment (see wakeIOThread): either they see
    // the handle open, or this thread sees what they queued.
    signalling.fetch_add(0, std::memory_order_acq_rel);
    uv_async_send(&wakeUp); // writes whatever was queued before
}

void Client::onConnect(uv_connect_t* request, int result)
{
    auto* self = static_cast<Client*>(request->data);
    if (result == UV_ECANCELED || self->closingHandles)
        return;
    if (result != 0) {
        consoleLine("CLIENT: Connected failed with status: " + std::to_string(result));
        self->setStatus(Status::ConnectFailed);
        return;
    }
    self->setStatus(Status::Connected);
    uv_read_start(reinterpret_cast<uv_stream_t*>(&self->tcp), onAlloc, onRead);
}

Status Client::connectToInstance(UIID kind, int number)
{
    setStatus(Status::Connected);
    const std::string request = registrationRequest(static_cast<unsigned short>(kind), static_cast<unsigned short>(number));
    return sendData([&](char* data, unsigned long& length, char*&) {
        length = request.size() < length ? request.size() : length;
        std::memcpy(data, request.data(), length);
    });
}

// --- Sending ---

bool Client::reserveSlot()
{
    int used = unfinishedWrites.load();
    do {
        if (used >= static_cast<int>(kSlots))
            return false;
    } while (!unfinishedWrites.compare_exchange_weak(used, used + 1));
    return true;
}

// The wake-up handle is set up and closed on the I/O thread while senders
// may signal it from anywhere. All three sides do a read-modify-write on
// `signalling`, so each pair is ordered one way or the other: a sender
// either sees the handle open (and the closer then waits for it to finish
// signalling), or the I/O thread sees the slot it queued.
void Client::wakeIOThread()
{
    signalling.fetch_add(1, std::memory_order_acq_rel);
    if (wakeUpOpen.load())
        uv_async_send(&wakeUp);
    signalling.fetch_sub(1, std::memory_order_release);
}

Status Client::send(unsigned short key, double value)
{
    if (getStatus() != Status::Ready)
        return Status::NoState;
    const Message message {uiid, static_cast<unsigned short>(instance.load()), key, value};
    return sendData([&](char* data, unsigned long& length, char*&) {
        std::memcpy(data, &message, sizeof message);
        length = sizeof message;
    });
}

Status Client::getState()
{
    if (getStatus() != Status::Ready)
        return Status::NoState;
    send(kKeyRequestState, 0.0);
    return Status::Success;
}

// The announcement and the name's bytes travel as one slot, so no other
// thread's message can come between them.
Status Client::setName(const char* name)
{
    const std::size_t n = name ? std::strlen(name) : 0;
    if (n + 1 > kMaxNameBytes)
        return Status::NameTooLong;
    if (getStatus() != Status::Ready)
        return Status::NameFailed;
    const std::size_t count = n + 1;
    const std::size_t total = sizeof(Message) + count;
    const Message announcement {uiid, static_cast<unsigned short>(instance.load()), kKeyName,
                                static_cast<double>(count)};
    std::unique_ptr<char[]> own;
    if (total > kSlotBytes) {
        own.reset(new char[total]);
        std::memcpy(own.get(), &announcement, sizeof announcement);
        std::memcpy(own.get() + sizeof announcement, name, n);
        own[total - 1] = '\0';
    }
    auto fill = [&](char* data, unsigned long& length, char*& outside) {
        length = total;
        if (own) {
            outside = own.get();
            return;
        }
        std::memcpy(data, &announcement, sizeof announcement);
        std::memcpy(data + sizeof announcement, name, n);
        data[total - 1] = '\0';
    };
    for (;;) {
        if (sendData(fill) == Status::Success) {
            own.release(); // the slot owns it now
            return getStatus() == Status::Ready ? Status::Success : Status::NameFailed;
        }
        // Only the I/O thread empties the queue: it must not wait for itself.
        if (io->isCurrentThread() || getStatus() != Status::Ready)
            return Status::NameFailed;
        sched_yield();
    }
}

void Client::onDrain(uv_async_t* wakeUp)
{
    auto* self = static_cast<Client*>(wakeUp->data);
    if (self->getStatus() == Status::ConnectFailed || self->closingHandles || !self->tcpReady)
        return;
    while (self->queue.dequeue([self](Msg& slot) {
        slot.writing.store(true, std::memory_order_relaxed);
        slot.request.data = self;
        const uv_buf_t bytes = uv_buf_init(slot.outside ? slot.outside : slot.data, static_cast<unsigned>(slot.length));
        const int result = uv_write(&slot.request, reinterpret_cast<uv_stream_t*>(&self->tcp), &bytes, 1, onWritten);
        if (result != 0)
            self->finishWrite(slot, result);
    })) {
    }
}

void Client::onWritten(uv_write_t* request, int result)
{
    auto* self = static_cast<Client*>(request->data);
    self->finishWrite(*reinterpret_cast<Msg*>(request), result);
}

void Client::finishWrite(Msg& slot, int result)
{
    const bool cancelled = result == UV_ECANCELED;
    if (result < 0 && !cancelled)
        consoleLine(std::string(uv_strerror(result)) + ", Write failed");
    delete[] slot.outside;
    slot.outside = nullptr;
    slot.length = kSlotBytes;
    std::memset(&slot.request, 0, sizeof slot.request);
    slot.writing.store(false, std::memory_order_release);
    if (!cancelled)
        handler.onWritten();
    unfinishedWrites.fetch_sub(1);
}

// --- Reading ---

void Client::onAlloc(uv_handle_t* handle, size_t, uv_buf_t* buffer)
{
    auto* self = static_cast<Client*>(handle->data);
    char* base = self->nameBuffer ? self->nameBuffer.get() : self->readBuffer;
    *buffer = uv_buf_init(base + self->received, static_cast<unsigned>(self->expected - self->received));
}

void Client::onRead(uv_stream_t* stream, ssize_t count, const uv_buf_t* buffer)
{
    auto* self = static_cast<Client*>(stream->data);
    if (count > 0) {
        if (self->readingMessages)
            self->onReadBinary(static_cast<std::size_t>(count));
        else
            self->onReadHttp(count, buffer);
    } else if (count < 0) {
        self->close(); // end of stream or a read error: nothing more can arrive
    }
}

void Client::onReadHttp(ssize_t count, const uv_buf_t* buffer)
{
    received += static_cast<std::size_t>(count);
    const std::size_t prefix = received < 4 ? received : 4;
    if (std::memcmp(readBuffer, "HTTP", prefix) != 0) {
        received = 0; // not an answer: ignored
        return;
    }
    handler.onHttpResponse(buffer->base, buffer->len);
    if (received < 4)
        return;
    const RegistrationAnswer answer = parseRegistrationAnswer(readBuffer, received);
    if (answer.result == RegistrationAnswer::Incomplete) {
        if (received >= kSlotBytes)
            received = 0;
        return;
    }
    const std::size_t total = received;
    received = 0;
    switch (answer.result) {
    case RegistrationAnswer::Refused:
        instance.store(kNoInstance);
        handler.onInstance(kNoInstance);
        answered.store(true);
        return;
    case RegistrationAnswer::BadInstance:
        consoleLine("Invalid argument to init instance in Client");
        answered.store(true);
        return;
    case RegistrationAnswer::Accepted: break;
    default: answered.store(true); return;
    }
    instance.store(answer.instance);
    readingMessages = true;
    expected = sizeof(Message);
    setStatus(Status::Ready);
    answered.store(true);
    handler.onInstance(answer.instance);
    // What followed the empty line is the start of the message stream.
    feedBinary(readBuffer + answer.headerLength, total - answer.headerLength);
}

// Hands bytes already received to the message reader unit by unit, as if
// each unit had arrived in a read of its own.
void Client::feedBinary(const char* bytes, std::size_t count)
{
    while (count > 0 && !closingHandles) {
        char* space = (nameBuffer ? nameBuffer.get() : readBuffer) + received;
        const std::size_t room = expected - received;
        const std::size_t n = count < room ? count : room;
        std::memmove(space, bytes, n);
        bytes += n;
        count -= n;
        onReadBinary(n);
    }
}

void Client::onReadBinary(std::size_t count)
{
    received += count;
    if (received < expected)
        return;
    received = 0;
    if (nameBuffer)
        handleCustom();
    else
        handleMessage(reinterpret_cast<Message*>(readBuffer));
}

void Client::handleMessage(Message* message)
{
    if (message->key != kKeyName) {
        handler.onMessage(message);
        return;
    }
    if (!isNameLength(message->value)) {
        close(); // the stream cannot be followed any further
        return;
    }
    expected = static_cast<std::size_t>(message->value);
    nameBuffer.reset(new char[expected + 1]);
    nameBuffer[expected] = '\0';
}

void Client::handleCustom()
{
    std::unique_ptr<char[]> name = std::move(nameBuffer);
    expected = sizeof(Message);
    handler.onName(name.get());
}

// --- Closing ---

void Client::close()
{
    if (io->isCurrentThread()) {
        // From a read on the I/O thread: status 11 and onClose follow there
        // once both handles have closed.
        closedByServer = !closingHandles;
        closeHandles();
        return;
    }
    // Wait for this job itself as well: the handles may already be closed
    // (the server ended the connection), and the job must not run on a
    // client that is gone.
    struct CloseCall {
        Client* client;
        std::atomic<bool> ran{false};
    } call{this};
    while (io->runOnIOThread(&call, [](void* argument) {
        auto* c = static_cast<CloseCall*>(argument);
        c->client->closeHandles();
        c->ran.store(true);
    }) != 0)
        sched_yield();
    while (!call.ran.load() || !handlesDone.load())
        sched_yield();
    setStatus(Status::Closed);
    handler.onClose();
}

void Client::closeHandles()
{
    if (closingHandles)
        return;
    closingHandles = true;
    setStatus(Status::Closing);
    if (handlesOpen == 0) {
        handlesDone.store(true);
        return;
    }
    if (tcpReady) {
        uv_read_stop(reinterpret_cast<uv_stream_t*>(&tcp));
        uv_close(reinterpret_cast<uv_handle_t*>(&tcp), onHandleClosed);
    }
    if (wakeUpReady) {
        wakeUpOpen.store(false);
        if (signalling.fetch_add(0, std::memory_order_acq_rel) != 0)
            while (signalling.load(std::memory_order_acquire) != 0)
                sched_yield(); // a sender between its check and its signal
        uv_close(reinterpret_cast<uv_handle_t*>(&wakeUp), onHandleClosed);
    }
}

void Client::onHandleClosed(uv_handle_t* handle)
{
    auto* self = static_cast<Client*>(handle->data);
    if (++self->handlesClosed < self->handlesOpen)
        return;
    if (self->closedByServer) {
        self->setStatus(Status::Closed);
        self->handler.onClose();
    }
    self->handlesDone.store(true); // last: the client may be destroyed from here on
}

} // namespace UI
} // namespace ZEV

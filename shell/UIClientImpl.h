#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <pthread.h>
#include <uv.h>

#include "shell/ClientIOThread.h"
#include "shell/MPMCQ.h"
#include "shell/TStaticContainerPolicy.h"
#include "shell/UIClient.h"

namespace ZEV {
namespace UI {

// The UI client on the process's I/O thread. Every libuv call that touches
// the loop or one of the client's handles runs on that thread; other threads
// only queue jobs, fill queue slots and wake the loop (uv_async_send).
class Client final : public IClient {
public:
    static constexpr unsigned long kSlotBytes = 1024;
    static constexpr unsigned long kSlots = 128;
    static constexpr int kWaitSteps = 1000; // of 1 ms, for each thing the constructor waits for

    // One outgoing write: a message, a name or the registration request.
    struct Msg {
        uv_write_t request;               // user data: the client, while written
        unsigned long length = kSlotBytes; // room offered to a filler, then the bytes to write
        char data[kSlotBytes];
        char* outside = nullptr; // bytes of their own (freed once written), instead of data
        // Set while the socket owns the slot's bytes; a producer that claims
        // the slot again waits for the release (it is long past by then).
        std::atomic<bool> writing{false};
    };

    Client(const char* host, unsigned short port, const EventHandler& handler, UIID uiid, int instance);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Status getStatus() override { return static_cast<Status>(status.load()); }
    Status getState() override;
    Status send(unsigned short key, double value) override;
    Status setName(const char* name) override;
    unsigned short getInstance() override { return static_cast<unsigned short>(instance.load()); }

    // Queues the registration request for the kind and instance.
    Status connectToInstance(UIID uiid, int instance);

    // Queues one slot written by filler(char* data, unsigned long& length,
    // char*& outside) and wakes the I/O thread. QueueFull when every slot is
    // queued or still being written. Never blocks or allocates.
    template <typename Filler>
    Status sendData(Filler&& filler);

    void close();

private:
    // I/O thread.
    void connectJob();
    void callAsyncInit();
    void closeHandles();
    static void onConnect(uv_connect_t* request, int result);
    static void onAlloc(uv_handle_t* handle, size_t suggested, uv_buf_t* buffer);
    static void onRead(uv_stream_t* stream, ssize_t count, const uv_buf_t* buffer);
    static void onDrain(uv_async_t* wakeUp);
    static void onWritten(uv_write_t* request, int result);
    static void onHandleClosed(uv_handle_t* handle);
    void onReadHttp(ssize_t count, const uv_buf_t* buffer);
    void onReadBinary(std::size_t count);
    void feedBinary(const char* bytes, std::size_t count);
    void handleMessage(Message* message);
    void handleCustom();
    void finishWrite(Msg& slot, int result);
    void setStatus(Status s) { status.exchange(static_cast<int>(s)); }
    void wakeIOThread();

    bool reserveSlot();

    ClientIOThread* io;
    uv_connect_t connectRequest;
    char readBuffer[kSlotBytes];
    pthread_t ioThreadId;
    std::atomic<int> status{static_cast<int>(Status::Closed)};
    EventHandler handler;
    uv_tcp_t tcp;
    uv_async_t wakeUp;
    sockaddr_in address;
    unsigned short uiid;
    std::atomic<int> instance;
    std::size_t received = 0;
    std::size_t expected = kSlotBytes;
    bool readingMessages = false; // past the registration answer
    MPMCQ<Msg, kSlots> queue;
    std::atomic<int> unfinishedWrites{0}; // slots reserved: queued or being written
    std::unique_ptr<char[]> nameBuffer;

    // Wake-up handle guard: senders may signal only while it is open.
    std::atomic<bool> wakeUpOpen{false};
    std::atomic<int> signalling{0};

    std::atomic<bool> answered{false}; // the registration got a definite answer
    // Closing, on the I/O thread; handlesDone tells other threads it is over.
    bool tcpReady = false;    // the TCP handle was initialised
    bool wakeUpReady = false; // the wake-up handle was initialised
    int handlesOpen = 0;
    int handlesClosed = 0;
    bool closingHandles = false;
    bool closedByServer = false;
    std::atomic<bool> handlesDone{false};
};

template <typename Filler>
Status Client::sendData(Filler&& filler)
{
    if (!reserveSlot())
        return Status::QueueFull;
    const bool queued = queue.enqueue([&](Msg& slot) {
        while (slot.writing.load(std::memory_order_acquire)) {
        }
        slot.length = kSlotBytes;
        slot.outside = nullptr;
        filler(slot.data, slot.length, slot.outside);
    });
    if (!queued) {
        unfinishedWrites.fetch_sub(1);
        return Status::QueueFull;
    }
    wakeIOThread();
    return Status::Success;
}

} // namespace UI
} // namespace ZEV

#pragma once
#include <functional>
#include <memory>

#include "engine/core/Zv_Export.h"
#include "shell/UIMessage.h"

namespace ZEV {
namespace UI {

// What a UI client tells its owner. Every callback runs on the process's UI
// client I/O thread, except onClose, which runs on the thread that completes
// the close (the one destroying the client, or the I/O thread when the
// server ended the connection).
struct EventHandler {
    // The instance number the server gave, or 65535 when it refused.
    std::function<void(unsigned short)> onInstance;
    std::function<void()> onClose;
    // After each queued write has completed (also after a failed one).
    std::function<void()> onWritten;
    // Each read of the server's registration answer, before it is examined.
    std::function<void(char*, unsigned long)> onHttpResponse;
    // Each complete message other than a name; valid during the call only.
    std::function<void(Message*)> onMessage;
    // Each complete instance name, zero-terminated.
    std::function<void(char*)> onName;

    EventHandler()
        : onInstance([](unsigned short) {}), onClose([] {}), onWritten([] {}),
          onHttpResponse([](char*, unsigned long) {}), onMessage([](Message*) {}), onName([](char*) {})
    {
    }
};

// A plug-in's link to the UI server: registers for one UI kind and instance
// and then exchanges messages and instance names with it. send() may be
// called from any thread, the audio thread included: it neither blocks nor
// allocates.
class ZEV_EXPORT IClient {
public:
    virtual ~IClient();
    virtual Status getStatus() = 0;
    // Asks the server to replay the instance's properties and name
    // (Success), when Ready; else NoState.
    virtual Status getState() = 0;
    // Success when queued, QueueFull when the queue is full, NoState when not Ready.
    virtual Status send(unsigned short key, double value) = 0;
    // Sends the instance name: Success, NameFailed, or NameTooLong above 65534 characters.
    virtual Status setName(const char* name) = 0;
    // The instance number (65535: none).
    virtual unsigned short getInstance() = 0;

    // A client for a new instance of the kind, or one that joins an existing
    // instance. Blocks while it connects and registers (about two seconds
    // at most); always returns a client, whose getStatus() is Ready (5) when
    // it registered.
    static std::unique_ptr<IClient> createClient(const char* host, unsigned short port, EventHandler& handler,
                                                 UIID uiid);
    static std::unique_ptr<IClient> createClient(const char* host, unsigned short port, EventHandler& handler,
                                                 UIID uiid, unsigned short instance);
};

} // namespace UI
} // namespace ZEV

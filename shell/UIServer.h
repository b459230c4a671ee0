#pragma once
#include <functional>
#include <memory>

#include "engine/core/Zv_Export.h"
#include "shell/UIMessage.h"

namespace ZEV {
namespace UI {

// The local UI state server of a host process, as the plug-in shell holds it.
class ZEV_EXPORT IServer {
public:
    using StartCallback = std::function<void(unsigned short port, Status status)>;

    virtual ~IServer();
    // Status::Running while it serves; safe from any thread.
    virtual Status getState() = 0;

    // Builds and starts a server: on 127.0.0.1 port 22222, or any free port
    // when that fails. Calls callback(port, status) once, on this thread,
    // before returning; status is Status::Running on success, else the
    // failure (14 to 17) with port 0.
    static std::unique_ptr<IServer> createServer(StartCallback callback);
};

} // namespace UI
} // namespace ZEV

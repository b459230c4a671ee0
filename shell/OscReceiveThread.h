#pragma once
#include "engine/core/Zv_Export.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ZEV {
namespace Internal {

// The thread that runs one oscpack receive loop.
// oscpack's asynchronous break is lost when it arrives before the loop has
// started, so stop() waits for the thread to start, then repeats the break
// until the thread reports that it has left the loop, and joins.
class ZEV_EXPORT OscReceiveThread {
public:
    OscReceiveThread() = default;
    OscReceiveThread(OscReceiveThread const&) = delete;
    OscReceiveThread& operator=(OscReceiveThread const&) = delete;

    // Runs runLoop on a new thread. An exception that leaves the loop ends
    // the thread with one line on standard output.
    void start(std::function<void()> runLoop);
    // Calls breakLoop until the loop has ended, then joins. Does nothing
    // when no thread was started.
    void stop(std::function<void()> const& breakLoop);

private:
    void mark(bool& flag);

    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool ended = false;
    std::thread thread;
};

} // namespace Internal
} // namespace ZEV

/*
 * Runs a blocking loop on its own thread and lets another thread end it. The two sides meet
 * through started and ended, which lock guards and changed announces. Neither flag is ever reset,
 * so an object serves one start and one stop.
 */
#include "shell/OscReceiveThread.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace ZEV {
namespace Internal {

namespace {
// How long stop() waits for the loop to end before breaking it again.
constexpr std::chrono::milliseconds kBreakRetry { 2 };
} // namespace

void OscReceiveThread::start(std::function<void()> runLoop)
{
    thread = std::thread([this, runLoop = std::move(runLoop)] {
        mark(started);
        try {
            runLoop();
        } catch (std::exception const& e) {
            std::string text = e.what();
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            std::printf("OSC receive loop stopped: %s\n", text.c_str());
            std::fflush(stdout);
        }
        // Reached after a caught exception as well; without it stop() would keep breaking a loop
        // that is already gone.
        mark(ended);
    });
}

void OscReceiveThread::mark(bool& flag)
{
    std::lock_guard<std::mutex> guard(lock);
    flag = true;
    changed.notify_all();
}

void OscReceiveThread::stop(std::function<void()> const& breakLoop)
{
    if (!thread.joinable())
        return;
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return started; });
    while (!ended) {
        // breakLoop runs without the lock, because the receive thread needs it in mark() to report
        // the end.
        guard.unlock();
        breakLoop();
        guard.lock();
        changed.wait_for(guard, kBreakRetry, [this] { return ended; });
    }
    guard.unlock();
    thread.join();
}

} // namespace Internal
} // namespace ZEV

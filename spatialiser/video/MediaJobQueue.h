#pragma once
// One thread of its own that runs the renderer's media jobs in order: opening
// a video and letting go of a media server. Both may read a file for a long
// time or join the library's threads, so neither runs on the message thread
// nor under a lock the frame step takes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ZEV {

class MediaJobQueue {
public:
    MediaJobQueue();
    // Finishes the running job and drops the waiting ones (each is destroyed
    // here, with what it holds).
    ~MediaJobQueue();
    MediaJobQueue(const MediaJobQueue&) = delete;
    MediaJobQueue& operator=(const MediaJobQueue&) = delete;

    // Any thread.
    void post(std::function<void()> job);

private:
    void run();

    std::mutex lock;
    std::condition_variable posted;
    std::deque<std::function<void()>> jobs;
    bool quitting = false;
    std::thread worker;
};

} // namespace ZEV

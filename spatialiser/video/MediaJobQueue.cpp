/*
 * Runs posted jobs one at a time, in posting order, on a single worker thread that sleeps while
 * the queue is empty.
 */
#include "spatialiser/video/MediaJobQueue.h"

namespace ZEV {

MediaJobQueue::MediaJobQueue() : worker([this] { run(); }) {}

MediaJobQueue::~MediaJobQueue()
{
    // Declared outside the locked block, so the waiting jobs are destroyed after the join and
    // without the lock held.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> guard(lock);
        quitting = true;
        dropped.swap(jobs);
    }
    posted.notify_all();
    worker.join();
}

void MediaJobQueue::post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        jobs.push_back(std::move(job));
    }
    posted.notify_all();
}

void MediaJobQueue::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        posted.wait(guard, [this] { return quitting || !jobs.empty(); });
        if (quitting)
            return;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        // Unlocked so that post() need not wait for a long job.
        guard.unlock();
        job();
        job = nullptr; // what the job holds goes here, on this thread
        guard.lock();
    }
}

} // namespace ZEV

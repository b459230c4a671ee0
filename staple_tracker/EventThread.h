#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace ZEV {

// Counting semaphore: every signal lets exactly one wait return. Waits are
// timed on the steady clock, so a change of the wall clock neither shortens
// nor stretches a period.
class TSemaphore {
public:
    TSemaphore() = default;
    TSemaphore(const TSemaphore&) = delete;
    TSemaphore& operator=(const TSemaphore&) = delete;

    void signal()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
        }
        wake_.notify_one();
    }

    // True when a signal was taken, false when the time ran out first.
    bool wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> lock(mutex_);
        if (!wake_.wait_until(lock, deadline, [this] { return count_ > 0; }))
            return false;
        --count_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t count_ = 0;
};

// A named thread that calls its function after every signal and, failing a
// signal, once per period. The function decides itself whether there is work.
// Started by the constructor, stopped and joined by the destructor.
template <typename F>
class TEventThread {
public:
    TEventThread(F function, unsigned long long periodMs, bool realtime, const std::string& name)
        : function_(std::move(function)), periodMs_(periodMs), realtime_(realtime), name_(name)
    {
        thread_ = std::thread([this] { runThread(); });
        while (!running_.load())
            sched_yield();
    }

    ~TEventThread()
    {
        stop_.exchange(true);
        semaphore_.signal();
        if (thread_.joinable())
            thread_.join();
    }

    TEventThread(const TEventThread&) = delete;
    TEventThread& operator=(const TEventThread&) = delete;
    TEventThread(TEventThread&&) = delete;
    TEventThread& operator=(TEventThread&&) = delete;

    // Wakes the thread once; signals sent while the function runs are counted.
    void signal() { semaphore_.signal(); }

    bool isRunning() const { return running_.load(); }

private:
    void runThread()
    {
        if (realtime_) {
            int priority = sched_get_priority_max(SCHED_FIFO);
            if (priority < 0)
                priority = 99;
            sched_param param{};
            param.sched_priority = priority;
            // Without real-time rights the thread keeps its normal policy.
            (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        }
        if (!name_.empty()) {
            // Linux allows 15 characters; a longer name leaves the default one.
            (void)pthread_setname_np(pthread_self(), name_.c_str());
        }
        running_.store(true);
        try {
            while (!stop_.load()) {
                semaphore_.wait(std::chrono::milliseconds(periodMs_));
                if (stop_.load())
                    break;
                function_();
            }
        } catch (...) {
            // An exception ends the thread; later signals do nothing.
        }
        running_.store(false);
    }

    std::thread thread_;
    TSemaphore semaphore_;
    F function_;
    std::uint64_t periodMs_;
    std::atomic<bool> stop_{false};
    bool realtime_;
    std::atomic<bool> running_{false};
    std::string name_;
};

} // namespace ZEV

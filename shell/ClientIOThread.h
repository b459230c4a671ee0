#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <pthread.h>
#include <thread>
#include <uv.h>

#include "shell/Static.h"

namespace ZEV {
namespace UI {

// The one thread of the process that does all socket work of all UI
// clients: it runs a libuv loop for the rest of the process's life. Other
// threads hand it jobs through a ring of 128 entries; the jobs run one at a
// time, in the order they were queued.
class ClientIOThread {
public:
    static constexpr unsigned long kJobs = 128;

    struct IORunnable {
        void* argument = nullptr;
        std::function<void(void*)> job;
        // Lap bookkeeping: k when free for the k-th job, k + 1 once that job is stored.
        std::atomic<uint64_t> sequence{0};
    };

    // Built by the singleton on the first client's thread; returns once the
    // loop runs. Never destroyed.
    ClientIOThread();
    ClientIOThread(const ClientIOThread&) = delete;
    ClientIOThread& operator=(const ClientIOThread&) = delete;

    // The process's instance, built on first use.
    static ClientIOThread* get();

    // Queues job(argument) and wakes the loop: 0, or -1 (nothing queued)
    // when 128 jobs are waiting. Any thread, several at once.
    int runOnIOThread(void* argument, std::function<void(void*)> job);

    uv_loop_t* getLoop() { return &loop; }
    pthread_t getThreadId() const { return threadId; }
    bool isCurrentThread() const { return pthread_equal(pthread_self(), threadId) != 0; }

private:
    static void onWakeUp(uv_async_t* wakeUp);
    void runLoop();

    uv_async_t wakeUp;
    Static<IORunnable, kJobs> ring;
    std::atomic<uint64_t> writeCount{0}; // jobs claimed
    std::atomic<uint64_t> readCount{0};  // jobs taken out to run
    std::thread thread;
    pthread_t threadId{};
    uv_loop_t loop;
    std::atomic<int> running{0};
};

} // namespace UI
} // namespace ZEV

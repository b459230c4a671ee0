#include "shell/ClientIOThread.h"

#include <csignal>
#include <sched.h>

#include "shell/SingletonGet.h"

namespace ZEV {
template class Singleton<UI::ClientIOThread>;

namespace UI {

ClientIOThread* ClientIOThread::get() { return Singleton<ClientIOThread>::get(); }

ClientIOThread::ClientIOThread()
{
    for (unsigned long i = 0; i < kJobs; ++i)
        ring[i].sequence.store(i, std::memory_order_relaxed);
    uv_loop_init(&loop);
    uv_async_init(&loop, &wakeUp, onWakeUp); // before the loop runs: no other thread touches it yet
    wakeUp.data = this;
    thread = std::thread([this] { runLoop(); });
    thread.detach(); // lives as long as the process
    while (running.load() != 1)
        sched_yield();
}

void ClientIOThread::runLoop()
{
    // A server that resets its connection must not end the host process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    threadId = pthread_self();
    running.store(1);
    uv_run(&loop, UV_RUN_DEFAULT); // the wake-up handle keeps it running for good
    running.store(0);
}

int ClientIOThread::runOnIOThread(void* argument, std::function<void(void*)> job)
{
    uint64_t position = writeCount.load(std::memory_order_relaxed);
    IORunnable* entry;
    for (;;) {
        entry = &ring[position % kJobs];
        const uint64_t sequence = entry->sequence.load(std::memory_order_acquire);
        const auto lag = static_cast<int64_t>(sequence - position);
        if (lag < 0)
            return -1; // the job of the previous lap has not been taken yet: 128 waiting
        if (lag == 0 && writeCount.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            break;
        if (lag > 0)
            position = writeCount.load(std::memory_order_relaxed);
    }
    entry->argument = argument;
    entry->job = std::move(job);
    entry->sequence.store(position + 1, std::memory_order_release); // published
    uv_async_send(&wakeUp);
    return 0;
}

// Runs every published job in order; stops at one whose caller is still
// storing it (that caller wakes the loop again once it has).
void ClientIOThread::onWakeUp(uv_async_t* wakeUp)
{
    auto* self = static_cast<ClientIOThread*>(wakeUp->data);
    for (;;) {
        const uint64_t position = self->readCount.load(std::memory_order_relaxed);
        IORunnable& entry = self->ring[position % kJobs];
        if (entry.sequence.load(std::memory_order_acquire) != position + 1)
            return;
        std::function<void(void*)> job = std::move(entry.job);
        void* argument = entry.argument;
        entry.job = nullptr;
        entry.sequence.store(position + kJobs, std::memory_order_release); // free for the next lap
        self->readCount.store(position + 1, std::memory_order_relaxed);
        if (job)
            job(argument);
    }
}

} // namespace UI
} // namespace ZEV

#pragma once
#include <array>
#include <atomic>
#include <cstdint>

namespace ZEV {

// What the UI client's I/O thread received for the message thread to apply:
// gestures (keys 1, 2) and values. One producer, one consumer, bounded,
// never allocates; a full queue drops the message.
struct RemoteChange {
    unsigned short key;
    double value;
    bool replay; // part of the answer to the construction's state request
    std::uint32_t sequence; // set by push: how many changes came before it
};

class RemoteChangeQueue {
public:
    static constexpr std::uint32_t kCapacity = 1024;

    bool push(RemoteChange change)
    {
        std::uint32_t const tail = written.load(std::memory_order_relaxed);
        if (tail - read.load(std::memory_order_acquire) >= kCapacity)
            return false;
        change.sequence = tail;
        slots[tail % kCapacity] = change;
        written.store(tail + 1, std::memory_order_release);
        return true;
    }

    // The sequence number the next pushed change gets.
    std::uint32_t nextSequence() const { return written.load(std::memory_order_acquire); }

    bool pop(RemoteChange& change)
    {
        std::uint32_t const head = read.load(std::memory_order_relaxed);
        if (head == written.load(std::memory_order_acquire))
            return false;
        change = slots[head % kCapacity];
        read.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<RemoteChange, kCapacity> slots {};
    std::atomic<std::uint32_t> written { 0 };
    std::atomic<std::uint32_t> read { 0 };
};

} // namespace ZEV

#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "shell/TStaticContainerPolicy.h"

namespace ZEV {

// Bounded lock-free multi-producer multi-consumer queue of fixed slots. Items
// are written and read in place through callables, so nothing is copied or
// allocated after construction. A full queue refuses, an empty one says so.
//
// Each slot carries a sequence number: a slot is free for position p when its
// sequence equals p, holds the item of p when it equals p + 1, and becomes free
// for p + capacity once consumed. A producer or consumer therefore only fails
// when the slot at the current position is genuinely occupied (or not yet
// published), never because of another thread's stale view of the counters.
// Positions are 64 bits wide and do not wrap in practice; the capacity need
// not be a power of two.
template <typename T, unsigned long N,
          template <typename, unsigned long> class Policy = TStaticContainerPolicy>
class MPMCQ {
public:
    // size is the capacity, at most N (0 or more than N gives N). init runs once
    // on every slot, in index order.
    explicit MPMCQ(unsigned long size, const std::function<void(T*)>& init = {})
        : storage(size), cap((size == 0 || size > N) ? N : size)
    {
        if (init)
            for (unsigned long i = 0; i < N; ++i)
                init(&storage.item(i));
    }

    MPMCQ(const MPMCQ&) = delete;
    MPMCQ& operator=(const MPMCQ&) = delete;

    // fill(T&) writes the item in place; false (and fill not called) when full.
    template <typename Fill>
    bool enqueue(Fill&& fill)
    {
        uint64_t pos = writePosition.load(std::memory_order_relaxed);
        for (;;) {
            const unsigned long slot = static_cast<unsigned long>(pos % cap);
            const uint64_t seq = storage.sequence(slot).load(std::memory_order_acquire);
            const int64_t diff = static_cast<int64_t>(seq - pos);
            if (diff == 0) {
                if (writePosition.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (diff < 0) {
                return false; // the item of the previous lap is still there
            } else {
                pos = writePosition.load(std::memory_order_relaxed);
            }
        }
        const unsigned long slot = static_cast<unsigned long>(pos % cap);
        fill(storage.item(slot));
        storage.sequence(slot).store(pos + 1, std::memory_order_release);
        return true;
    }

    // consume(T&) uses the oldest item in place; false when nothing is waiting.
    template <typename Consume>
    bool dequeue(Consume&& consume)
    {
        uint64_t pos = readPosition.load(std::memory_order_relaxed);
        for (;;) {
            const unsigned long slot = static_cast<unsigned long>(pos % cap);
            const uint64_t seq = storage.sequence(slot).load(std::memory_order_acquire);
            const int64_t diff = static_cast<int64_t>(seq - (pos + 1));
            if (diff == 0) {
                if (readPosition.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (diff < 0) {
                return false; // not yet published for this lap
            } else {
                pos = readPosition.load(std::memory_order_relaxed);
            }
        }
        const unsigned long slot = static_cast<unsigned long>(pos % cap);
        consume(storage.item(slot));
        storage.sequence(slot).store(pos + cap, std::memory_order_release);
        return true;
    }

    // Items claimed by producers and not yet by consumers (a snapshot).
    unsigned long size() const
    {
        const uint64_t r = readPosition.load(std::memory_order_acquire);
        const uint64_t w = writePosition.load(std::memory_order_acquire);
        const uint64_t n = w > r ? w - r : 0;
        return static_cast<unsigned long>(n > cap ? cap : n);
    }

    unsigned long capacity() const { return static_cast<unsigned long>(cap); }

private:
    Policy<T, N> storage;
    const uint64_t cap;
    alignas(64) std::atomic<uint64_t> writePosition{0};
    alignas(64) std::atomic<uint64_t> readPosition{0};
};

} // namespace ZEV

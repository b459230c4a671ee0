#pragma once
#include <atomic>
#include <cstdint>

#include "shell/Static.h"

namespace ZEV {

// Bounded ring for exactly one producer thread and one consumer thread. The
// element of count c lives in slot c mod N; push refuses when N elements are
// waiting. Elements are written and read in place through callables.
template <typename T, unsigned long N,
          template <typename, unsigned long> class Storage = Static>
class SPSCQ {
public:
    static_assert(N > 0, "a ring holds at least one element");

    SPSCQ() = default;
    SPSCQ(const SPSCQ&) = delete;
    SPSCQ& operator=(const SPSCQ&) = delete;

    // Producer only. fill(T&) writes the element; false when the ring is full.
    template <typename Fill>
    bool push(Fill&& fill)
    {
        const uint64_t w = writeCount.load(std::memory_order_relaxed);
        const uint64_t r = readCount.load(std::memory_order_acquire);
        if (w - r >= N)
            return false;
        fill(items[static_cast<unsigned long>(w % N)]);
        writeCount.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer only. consume(T&) takes the oldest element; false when empty.
    template <typename Consume>
    bool pop(Consume&& consume)
    {
        const uint64_t r = readCount.load(std::memory_order_relaxed);
        const uint64_t w = writeCount.load(std::memory_order_acquire);
        if (w == r)
            return false;
        consume(items[static_cast<unsigned long>(r % N)]);
        readCount.store(r + 1, std::memory_order_release);
        return true;
    }

    // Elements waiting (a snapshot).
    unsigned long size() const
    {
        const uint64_t r = readCount.load(std::memory_order_acquire);
        const uint64_t w = writeCount.load(std::memory_order_acquire);
        return static_cast<unsigned long>(w - r);
    }

private:
    Storage<T, N> items;
    alignas(64) std::atomic<uint64_t> writeCount{0};
    alignas(64) std::atomic<uint64_t> readCount{0};
};

} // namespace ZEV

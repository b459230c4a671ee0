#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

namespace ZEV {

// Fixed pool of N objects held inside the pool, handed out through a lock-free
// last-in first-out free list. The pool keeps the list links itself, so T
// needs no link member. The head carries a change count beside the index of
// the first free object, so an acquire that read a stale link cannot install
// it after other threads took and returned the same object (ABA).
template <typename T, unsigned long N>
class TPool {
public:
    static_assert(N > 0 && N < 0xFFFFFFFFul, "pool size out of range");

    // init runs on each object in index order before it joins the free list;
    // the object of the highest index is handed out first.
    explicit TPool(const std::function<void(T&)>& init = {})
    {
        for (unsigned long i = 0; i < N; ++i) {
            if (init)
                init(objects[i]);
            release(&objects[i]);
        }
    }

    TPool(const TPool&) = delete;
    TPool& operator=(const TPool&) = delete;

    // A free object, or null when all are out.
    T* acquire()
    {
        uint64_t head = freeHead.load(std::memory_order_acquire);
        for (;;) {
            const uint32_t first = indexOf(head);
            if (first == 0)
                return nullptr;
            const uint32_t next = links[first - 1].load(std::memory_order_relaxed);
            if (freeHead.compare_exchange_weak(head, makeHead(head, next),
                                               std::memory_order_acq_rel,
                                               std::memory_order_acquire))
                return &objects[first - 1];
        }
    }

    // Returns an object of this pool to the free list; any other pointer is
    // left alone (its owner frees it).
    void release(T* object)
    {
        const uint32_t index = slotOf(object);
        if (index == 0)
            return;
        uint64_t head = freeHead.load(std::memory_order_relaxed);
        do {
            links[index - 1].store(indexOf(head), std::memory_order_relaxed);
        } while (!freeHead.compare_exchange_weak(head, makeHead(head, index),
                                                 std::memory_order_release,
                                                 std::memory_order_relaxed));
    }

    bool owns(const T* object) const { return slotOf(object) != 0; }

private:
    // Head word: change count in the upper 32 bits, 1 + index of the first
    // free object in the lower 32 bits (0: none free).
    static uint32_t indexOf(uint64_t head) { return static_cast<uint32_t>(head); }
    static uint64_t makeHead(uint64_t old, uint32_t index)
    {
        return (((old >> 32) + 1) << 32) | index;
    }

    // 1 + the index of object when it is exactly one of ours, else 0.
    uint32_t slotOf(const T* object) const
    {
        const auto base = reinterpret_cast<uintptr_t>(&objects[0]);
        const auto at = reinterpret_cast<uintptr_t>(object);
        if (at < base || at - base >= sizeof(objects) || (at - base) % sizeof(T) != 0)
            return 0;
        return static_cast<uint32_t>((at - base) / sizeof(T)) + 1;
    }

    alignas(64) std::atomic<uint64_t> freeHead{0};
    std::atomic<uint32_t> links[N]{};
    T objects[N]{};
};

} // namespace ZEV

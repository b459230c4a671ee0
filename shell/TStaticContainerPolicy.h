#pragma once
#include <atomic>
#include <cstdint>

namespace ZEV {

// Slot storage of a bounded queue, held inside the queue object: N items of T
// and one sequence counter per slot. Slot i starts free for position i; the
// queue moves the counter on as the slot is filled and emptied.
template <typename T, unsigned long N>
class TStaticContainerPolicy {
public:
    static_assert(N > 0, "a queue holds at least one slot");
    static constexpr unsigned long kSlots = N;

    // Always holds exactly N slots, whatever size the queue asks for.
    explicit TStaticContainerPolicy(unsigned long /*size*/)
    {
        for (unsigned long i = 0; i < N; ++i)
            slots[i].sequence.store(i, std::memory_order_relaxed);
    }

    T& item(unsigned long i) { return slots[i].item; }
    std::atomic<uint64_t>& sequence(unsigned long i) { return slots[i].sequence; }

private:
    struct Slot {
        std::atomic<uint64_t> sequence{0};
        T item{};
    };
    Slot slots[N];
};

} // namespace ZEV

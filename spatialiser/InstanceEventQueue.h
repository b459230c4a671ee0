#pragma once
// A bounded lock-free queue of instance events: any number of threads push
// (processors come and go on the host's threads), the breakout player pops.
// A full queue drops the event. Each slot carries a sequence number, so a
// push never waits for a pop and a pop never sees a half-written event.
#include "SpatialiserState.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ZEV {

template <std::size_t N>
class InstanceEventQueue {
public:
    InstanceEventQueue()
    {
        for (std::size_t i = 0; i < N; ++i) {
            slots[i].sequence.store(i, std::memory_order_relaxed);
            slots[i].event = SpatialiserState { 2, -1 };
        }
    }

    bool push(SpatialiserState event)
    {
        std::size_t position = tail.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[position % N];
            std::size_t const sequence = slot.sequence.load(std::memory_order_acquire);
            auto const lag = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (lag == 0) {
                if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    slot.event = event;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                return false; // full
            } else {
                position = tail.load(std::memory_order_relaxed);
            }
        }
    }

    bool pop(SpatialiserState& event)
    {
        std::size_t position = head.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[position % N];
            std::size_t const sequence = slot.sequence.load(std::memory_order_acquire);
            auto const lag = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1);
            if (lag == 0) {
                if (head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    event = slot.event;
                    slot.sequence.store(position + N, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                return false; // empty
            } else {
                position = head.load(std::memory_order_relaxed);
            }
        }
    }

private:
    struct Slot {
        std::atomic<std::size_t> sequence { 0 };
        SpatialiserState event {};
    };
    std::array<Slot, N> slots;
    alignas(64) std::atomic<std::size_t> tail { 0 };
    alignas(64) std::atomic<std::size_t> head { 0 };
};

} // namespace ZEV

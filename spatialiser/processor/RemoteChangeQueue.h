#pragma once
#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <cstdint>

namespace ZEV {

// What the UI client's I/O thread received for the message thread to apply:
// gestures (keys 1, 2, the parameter's key as value) and values. One
// producer, one consumer, bounded, never allocates. A full queue drops a
// value or a gesture begin, but never the end of a gesture it let begin:
// as many slots as there are open gestures stay free for their ends.
struct RemoteChange {
    unsigned short key;
    double value;
    bool replay; // part of the answer to the construction's state request
    std::uint32_t sequence; // set by push: how many changes came before it
};

class RemoteChangeQueue {
public:
    static constexpr std::uint32_t kCapacity = 1024;
    static constexpr unsigned short kGestureBeginKey = 1;
    static constexpr unsigned short kGestureEndKey = 2;

    // Producer side only.
    bool push(RemoteChange change)
    {
        std::uint32_t const tail = written.load(std::memory_order_relaxed);
        std::uint32_t const free = kCapacity - (tail - read.load(std::memory_order_acquire));
        bool const isGesture = change.key == kGestureBeginKey || change.key == kGestureEndKey;
        bool const hasTarget = isGesture && std::isfinite(change.value) && change.value >= 0.0
            && change.value < 65536.0;
        std::size_t const target = hasTarget ? static_cast<std::size_t>(change.value) : 0;
        bool const endsOpenGesture = hasTarget && change.key == kGestureEndKey && openGestures[target];
        bool const opensGesture = hasTarget && change.key == kGestureBeginKey && !openGestures[target];

        // Free slots never fall below the count of open gestures, so an end
        // of one always finds room.
        std::uint32_t const needed = endsOpenGesture ? 1 : openGestureCount + 1 + (opensGesture ? 1 : 0);
        if (free < needed)
            return false;
        change.sequence = tail;
        slots[tail % kCapacity] = change;
        written.store(tail + 1, std::memory_order_release);
        if (opensGesture) {
            openGestures[target] = true;
            ++openGestureCount;
        } else if (endsOpenGesture) {
            openGestures[target] = false;
            --openGestureCount;
        }
        return true;
    }

    // The sequence number the next pushed change gets.
    std::uint32_t nextSequence() const { return written.load(std::memory_order_acquire); }

    // Consumer side only.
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
    std::bitset<65536> openGestures; // producer's own: gestures begun and not yet ended
    std::uint32_t openGestureCount = 0;
};

} // namespace ZEV

#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ZEV {

// A small value shared between threads without a lock: readers always get
// a whole value written by one store, never a mix of two. Writers take the
// sequence from even to odd by compare-and-swap, so several writers queue up
// behind each other for the few stores of one value; readers never write
// and retry only while a store is in progress.
template <typename T>
class SeqLocked {
    static_assert(std::is_trivially_copyable<T>::value, "copied word by word");
    static_assert(sizeof(T) % sizeof(uint32_t) == 0, "a whole number of 32-bit words");
    static constexpr std::size_t kWords = sizeof(T) / sizeof(uint32_t);

public:
    explicit SeqLocked(T const& initial = T {}) noexcept { writeWords(initial, std::memory_order_relaxed); }

    SeqLocked(SeqLocked const&) = delete;
    SeqLocked& operator=(SeqLocked const&) = delete;

    void store(T const& value) noexcept
    {
        uint32_t seq = sequence.load(std::memory_order_relaxed);
        for (;;) {
            if ((seq & 1u) == 0
                && sequence.compare_exchange_weak(seq, seq + 1, std::memory_order_acquire, std::memory_order_relaxed))
                break;
            if (seq & 1u) {
                relax();
                seq = sequence.load(std::memory_order_relaxed);
            }
        }
        // Release stores: a reader that sees a new word also sees the odd sequence.
        writeWords(value, std::memory_order_release);
        sequence.store(seq + 2, std::memory_order_release);
    }

    T load() const noexcept
    {
        for (;;) {
            uint32_t const before = sequence.load(std::memory_order_acquire);
            if (before & 1u) {
                relax();
                continue;
            }
            std::array<uint32_t, kWords> copy;
            // Acquire loads: the sequence is checked again only after the words.
            for (std::size_t i = 0; i < kWords; ++i)
                copy[i] = words[i].load(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) {
                T value;
                std::memcpy(static_cast<void*>(&value), copy.data(), sizeof value);
                return value;
            }
        }
    }

    // A reader that must not spin (an audio thread): up to maxTries
    // attempts; false, with out untouched, when a store overlapped each one.
    bool tryLoad(T& out, int maxTries) const noexcept
    {
        for (int attempt = 0; attempt < maxTries; ++attempt) {
            uint32_t const before = sequence.load(std::memory_order_acquire);
            if (before & 1u)
                continue;
            std::array<uint32_t, kWords> copy;
            for (std::size_t i = 0; i < kWords; ++i)
                copy[i] = words[i].load(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) {
                std::memcpy(static_cast<void*>(&out), copy.data(), sizeof out);
                return true;
            }
        }
        return false;
    }

private:
    void writeWords(T const& value, std::memory_order order) noexcept
    {
        std::array<uint32_t, kWords> copy;
        std::memcpy(copy.data(), &value, sizeof value);
        for (std::size_t i = 0; i < kWords; ++i)
            words[i].store(copy[i], order);
    }

    static void relax() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<uint32_t> sequence { 0 };
    std::array<std::atomic<uint32_t>, kWords> words;
};

} // namespace ZEV

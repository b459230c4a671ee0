#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ZEV {

// A small plain value written by one thread at a time and read whole by any
// thread, without locks and without a reader ever waiting for a writer: the
// writer fills the slot that readers are not reading, then publishes it.
// A reader retries only when two further writes completed during its read.
template <typename T>
class PublishedValue {
    static_assert(std::is_trivially_copyable<T>::value, "a plain value");
    static constexpr int kWords = int((sizeof(T) + 3) / 4);

public:
    explicit PublishedValue(T const& initial = T()) { store(initial); }
    PublishedValue(PublishedValue const&) = delete;
    PublishedValue& operator=(PublishedValue const&) = delete;

    void store(T const& value)
    {
        uint32_t words[kWords] = {};
        std::memcpy(words, &value, sizeof(T));
        // sequence is 2v while version v is the newest; 2v + 1 while version
        // v + 1 is being written into slot (v + 1) & 1.
        uint32_t const s = sequence.load(std::memory_order_relaxed) & ~1u;
        uint32_t const version = s / 2 + 1;
        sequence.store(s + 1, std::memory_order_relaxed);
        // Release on each word: a reader that sees one of them sees the odd
        // sequence stored before it, and retries.
        for (int i = 0; i < kWords; ++i)
            slots[version & 1][i].store(words[i], std::memory_order_release);
        sequence.store(s + 2, std::memory_order_release);
    }

    T load() const
    {
        uint32_t words[kWords];
        for (;;) {
            uint32_t const s1 = sequence.load(std::memory_order_acquire);
            uint32_t const version = s1 / 2;
            for (int i = 0; i < kWords; ++i)
                words[i] = slots[version & 1][i].load(std::memory_order_acquire);
            uint32_t const s2 = sequence.load(std::memory_order_relaxed);
            // The slot read is rewritten from sequence 2 · version + 3 on.
            if (s2 - 2 * version < 3)
                break;
        }
        T value;
        std::memcpy(&value, words, sizeof(T));
        return value;
    }

private:
    std::atomic<uint32_t> sequence { 0 };
    std::atomic<uint32_t> slots[2][kWords] {};
};

} // namespace ZEV

#pragma once
// No JUCE here: the audio side of a processor is tested without it.
#include <sched.h>

#include <atomic>
#include <mutex>

namespace ZEV {

// The word a processor's audio callback and its reconfiguration (the shell
// callback) share: 0 free, 1 held by audio, -1 held by
// reconfiguration. The audio side never waits: it skips the block while
// reconfiguration runs. Reconfiguration yields until a running block ends.
// Only an owner releases the word.
//
// Reconfigurations on different threads exclude each other through a
// mutex the audio side never touches: another instance's preparation calls
// the shell callback on its own thread while this instance prepares, and
// the word alone would let the second one in.
class ProcessUpdateLock {
public:
    static constexpr int kFree = 0;
    static constexpr int kAudio = 1;
    static constexpr int kReconfiguration = -1;

    // Held for one block. Taken from 0 to 1; a word already at 1 lets the
    // block go on without owning it; a word at -1 refuses the block.
    class AudioHold {
    public:
        explicit AudioHold(ProcessUpdateLock& lock) : word(lock.word)
        {
            int expected = kFree;
            owner = word.compare_exchange_strong(expected, kAudio, std::memory_order_acquire);
            granted = owner || expected == kAudio;
        }
        ~AudioHold()
        {
            if (owner)
                word.store(kFree, std::memory_order_release);
        }
        AudioHold(AudioHold const&) = delete;
        AudioHold& operator=(AudioHold const&) = delete;

        // False: reconfiguration runs, leave the block untouched.
        bool isGranted() const { return granted; }
        bool ownsWord() const { return owner; }

    private:
        std::atomic<int>& word;
        bool owner = false;
        bool granted = false;
    };

    // Held for one reconfiguration. Waits for a reconfiguration on another
    // thread, then takes the word from 0 to -1; a word already at -1 (a
    // reconfiguration further up the same call chain) goes on without
    // owning it; a word at 1 yields the thread and tries again.
    class ReconfigurationHold {
    public:
        explicit ReconfigurationHold(ProcessUpdateLock& lock) : exclusion(lock.reconfigurations), word(lock.word)
        {
            for (;;) {
                int expected = kFree;
                if (word.compare_exchange_strong(expected, kReconfiguration, std::memory_order_acquire)) {
                    owner = true;
                    return;
                }
                if (expected == kReconfiguration)
                    return;
                sched_yield();
            }
        }
        ~ReconfigurationHold()
        {
            if (owner)
                word.store(kFree, std::memory_order_release);
        }
        ReconfigurationHold(ReconfigurationHold const&) = delete;
        ReconfigurationHold& operator=(ReconfigurationHold const&) = delete;

        bool ownsWord() const { return owner; }

    private:
        // Released after the word: the next reconfiguration finds it free.
        std::lock_guard<std::recursive_mutex> exclusion;
        std::atomic<int>& word;
        bool owner = false;
    };

    int load() const { return word.load(); }

private:
    std::recursive_mutex reconfigurations;
    std::atomic<int> word { kFree };
};

} // namespace ZEV

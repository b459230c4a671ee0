#pragma once
// No JUCE here: the guard is tested under the sanitizers without it.
#include <atomic>
#include <cstdint>

namespace ZEV {

// The one live instance of a plug-in that may be active once per bundle in
// a process. Empty: none. The marker: one is being built. Otherwise: the
// live instance. A factory claims the slot by one compare-and-swap, so two
// inserts racing on different threads never both build the real plug-in.
template <typename T>
class SingleInstanceSlot {
public:
    // True when this caller may build the instance (the slot now holds the marker).
    bool claim()
    {
        void* expected = nullptr;
        return slot.compare_exchange_strong(expected, marker(), std::memory_order_acq_rel);
    }
    // The claimed slot now holds the built instance.
    void fill(T* instance) { slot.exchange(instance, std::memory_order_acq_rel); }
    // The instance is gone, or its construction failed: the next insert is real.
    void release() { slot.exchange(nullptr, std::memory_order_acq_rel); }

    bool isFree() const { return slot.load(std::memory_order_acquire) == nullptr; }
    // The live instance; null while the slot is free or being built.
    T* get() const
    {
        void* const held = slot.load(std::memory_order_acquire);
        return held == marker() ? nullptr : static_cast<T*>(held);
    }

private:
    // Never the address of an object: objects are at least word aligned.
    static void* marker() { return reinterpret_cast<void*>(std::uintptr_t { 1 }); }

    std::atomic<void*> slot { nullptr };
};

// The single-instance factory: the real instance when the slot is free,
// else a placeholder. Any exception while building the real one frees the
// slot again and gives a placeholder, so a failed insert never blocks the
// plug-in for the rest of the process.
template <typename Result, typename T, typename MakeReal, typename MakePlaceholder>
Result* createSingleInstance(SingleInstanceSlot<T>& slot, MakeReal makeReal, MakePlaceholder makePlaceholder)
{
    if (!slot.claim())
        return makePlaceholder();
    T* instance = nullptr;
    try {
        instance = makeReal();
    } catch (...) {
        slot.release();
        return makePlaceholder();
    }
    slot.fill(instance);
    return instance;
}

} // namespace ZEV

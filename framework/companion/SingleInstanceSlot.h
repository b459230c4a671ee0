#pragma once
// No JUCE here: the guard is tested under the sanitizers without it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ZEV {

// A placeholder that takes over when the live instance goes (a host that
// builds the replacement of an instance before it frees the old one).
class SlotHeir {
public:
    virtual ~SlotHeir() = default;
    // The slot now holds the marker for this heir, which builds the real
    // instance later and fills the slot with it (or releases it). Called on
    // the thread that freed the slot, under the slot's lock: it must only
    // take note.
    virtual void inherit() = 0;
};

// The one live instance of a plug-in that may be active once per bundle in
// a process. Empty: none. The marker: one is being built. Otherwise: the
// live instance. A factory claims the slot by one compare-and-swap, so two
// inserts racing on different threads never both build the real plug-in.
// Placeholders waiting as heirs get the slot when it is released, the one
// that began waiting last first.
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
    // The instance is gone, or its construction failed: the slot passes to
    // the latest heir, else the next insert is real.
    void release()
    {
        const std::lock_guard<std::mutex> guard(heirsLock);
        if (heirs.empty()) {
            slot.exchange(nullptr, std::memory_order_acq_rel);
            return;
        }
        slot.exchange(marker(), std::memory_order_acq_rel);
        SlotHeir* const heir = heirs.back();
        heirs.pop_back();
        heir->inherit();
    }

    // A placeholder waits for the slot to be released.
    void addHeir(SlotHeir* heir)
    {
        const std::lock_guard<std::mutex> guard(heirsLock);
        heirs.push_back(heir);
    }
    // The placeholder goes; it no longer waits.
    void removeHeir(SlotHeir* heir)
    {
        const std::lock_guard<std::mutex> guard(heirsLock);
        heirs.erase(std::remove(heirs.begin(), heirs.end(), heir), heirs.end());
    }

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
    std::mutex heirsLock;
    std::vector<SlotHeir*> heirs;
};

// Builds the real instance for a slot the caller holds (claimed or
// inherited) and fills the slot with it. Any exception frees the slot again
// and gives null, so a failed build never blocks the plug-in for the rest
// of the process.
template <typename T, typename MakeReal>
T* buildClaimed(SingleInstanceSlot<T>& slot, MakeReal makeReal)
{
    T* instance = nullptr;
    try {
        instance = makeReal();
    } catch (...) {
        slot.release();
        return nullptr;
    }
    slot.fill(instance);
    return instance;
}

// The single-instance factory: the real instance when the slot is free,
// else a placeholder (also when building the real one fails).
template <typename Result, typename T, typename MakeReal, typename MakePlaceholder>
Result* createSingleInstance(SingleInstanceSlot<T>& slot, MakeReal makeReal, MakePlaceholder makePlaceholder)
{
    if (!slot.claim())
        return makePlaceholder();
    if (T* instance = buildClaimed(slot, makeReal))
        return instance;
    return makePlaceholder();
}

} // namespace ZEV

#include "shell/ZEV_HeadlockData.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace ZEV {

class HeadlockDataImpl final : public HeadlockData {
public:
    bool read(std::function<void(StereoBuffer*)> consume) override
    {
        // Acquire the writer's count so the slot's contents are visible.
        uint64_t const written = writeCount.load(std::memory_order_acquire);
        uint64_t const readSoFar = readCount.load(std::memory_order_relaxed);
        if (written == readSoFar)
            return false;
        consume(&slots[readSoFar % 2]);
        // Release: the writer may reuse the slot only after consume returned.
        readCount.fetch_add(1, std::memory_order_release);
        return true;
    }

    bool write(std::function<void(StereoBuffer*)> fill) override
    {
        uint64_t const written = writeCount.load(std::memory_order_relaxed);
        uint64_t const readSoFar = readCount.load(std::memory_order_acquire);
        if (written - readSoFar == 2)
            return false;
        StereoBuffer* slot = &slots[written % 2];
        fill(slot);
        slot->numSamples = std::clamp(slot->numSamples, 0, kMaxSamples);
        writeCount.fetch_add(1, std::memory_order_release);
        return true;
    }

private:
    StereoBuffer slots[2] {};
    // Each count on its own cache line: each side writes only its own.
    alignas(64) std::atomic<uint64_t> writeCount { 0 };
    alignas(64) std::atomic<uint64_t> readCount { 0 };
};

std::unique_ptr<HeadlockData> HeadlockData::create()
{
    return std::unique_ptr<HeadlockData>(new HeadlockDataImpl());
}

} // namespace ZEV

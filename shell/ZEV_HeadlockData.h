#pragma once
#include "engine/core/Zv_Export.h"

#include <functional>
#include <memory>

namespace ZEV {

// Hands blocks of head-locked stereo from one audio thread (the writer) to
// another (the reader) of the same process. Two slots, one writer, one
// reader; neither side locks or allocates. A full hand-over refuses the
// writer's block, an empty one gives the reader nothing.
class ZEV_EXPORT HeadlockData {
public:
    static constexpr int kMaxSamples = 4096;

    struct StereoBuffer {
        float left[kMaxSamples];
        float right[kMaxSamples];
        int numSamples; // valid frames in left and right, 0 to kMaxSamples
    };

    virtual ~HeadlockData() = default;

    // Calls consume with the oldest written slot; false (consume not
    // called) when no block is waiting.
    virtual bool read(std::function<void(StereoBuffer*)> consume) = 0;
    // Calls fill with the next free slot; false (fill not called) when both
    // slots hold unread blocks. numSamples is clamped to 0..kMaxSamples
    // before the block is handed to the reader.
    virtual bool write(std::function<void(StereoBuffer*)> fill) = 0;

    // A new, empty hand-over with both slots zero-filled.
    static std::unique_ptr<HeadlockData> create();
};

} // namespace ZEV

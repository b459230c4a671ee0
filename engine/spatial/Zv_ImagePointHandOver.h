#pragma once
#include <atomic>

#include "engine/spatial/Zv_ReflectionInfo.h"

namespace ZEV {

// Carries complete sets of image points from the room model's update, on
// whichever thread runs it, to the spatialiser's audio thread. A triple
// buffer: the producer fills its own slot and swaps it in; the consumer
// takes the newest set at the start of a block. Neither side waits or
// allocates. One producer at a time (the room model's mutex sees to it)
// and one consumer.
class ImagePointHandOver {
public:
    static constexpr int kMaxPoints = 70;

    struct Set {
        ReflectionInfo points[kMaxPoints];
        int count = 0;
        float roomGain = 0.0f;
        bool hasPoints = false; // false: the producer passed a null array
    };

    ImagePointHandOver() = default;
    ImagePointHandOver(ImagePointHandOver const&) = delete;
    ImagePointHandOver& operator=(ImagePointHandOver const&) = delete;

    // Copies at most 70 points; a null array publishes an empty set that
    // still carries count and room gain.
    void publish(ReflectionInfo const* points, int count, float roomGain);
    // The newest set published since the last call, or null.
    Set const* takeNewest();

private:
    static constexpr int kFresh = 4;

    Set slots[3];
    int back = 0;  // producer's slot
    int front = 2; // consumer's slot
    std::atomic<int> middle { 1 };
};

} // namespace ZEV

#pragma once
#include "engine/core/Zv_FloatBuffer.h"

#include <cstdint>

namespace ZEV {
namespace DSP {

// A fixed whole-sample delay, in place. A delay of 0 samples (also the state
// before setDelayTime) passes blocks unchanged.
class Delay {
public:
    // Room for up to ceil(maxSeconds · sampleRate) samples.
    Delay(int sampleRate, float maxSeconds);

    // Truncated to whole samples and clamped to 0 .. maxDelay.
    void setDelayTime(float seconds);
    void process(float* buffer, int numFrames);

    int sampleRate;
    int maxDelay;
    int delaySamples = 0;
    uint64_t counter = 0; // samples processed so far
    FloatBuffer data;
};

} // namespace DSP
} // namespace ZEV

#pragma once
#include "engine/core/Zv_FloatBuffer.h"

namespace ZEV {
namespace DSP {

// Applies a gain to a mono block. A gain changed since the previous block is
// reached by a linear fade over the whole next block: its first sample
// carries the old gain and its last sample the new one.
class GainRamp {
public:
    // bufferSize: the largest block; below 1 throws BufferSizeException.
    explicit GainRamp(int bufferSize);

    void setGain(float newGain) { gain = newGain; }
    // in and out may be the same block; numFrames lies in 0 .. bufferSize.
    // An empty block leaves a pending gain change for the next one.
    void process(float const* in, float* out, int numFrames);
    // The same fade with explicit gains; the stored gains are not touched.
    void processGains(float startGain, float endGain, float const* in, float* out, int numFrames);

    float gain = 1.0f;         // reached by the next process
    float previousGain = 1.0f; // at the start of the last processed block
    float currentGain = 1.0f;  // at the end of the last processed block
    FloatBuffer scratch;       // the block at the new gain during a fade
};

} // namespace DSP
} // namespace ZEV

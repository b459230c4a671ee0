#pragma once
#include "engine/core/Zv_CircularBuffer.h"

namespace ZEV {
namespace DSP {

// Reads a delay line at a delay that follows the source distance. The delay
// glides to each new target through a one-pole smoother, so a moving source
// is pitch-shifted without jumps. The first four updates place it directly.
class CbDoppler {
public:
    // A sampleRate not above 0 throws SampleRateException.
    CbDoppler(CircularBuffer& buffer, float sampleRate);

    // Once per block before process: distance in metres, the block size and
    // 1 / speed of sound in s/m. The target stays within 0 .. ring − block.
    void updateDoppler(float distance, int bufferSize, float inverseSpeedOfSound);
    // One block read at the smoothed delay, right after the same block was
    // written into the delay line. The delay advances once per leading
    // sample (numFrames mod 4 of them), then once per group of four.
    void process(float* out, int numFrames);
    // 1 gives the fastest glide (pole 0.999), 0 the slowest (0.9995).
    void setDopplerLevel(float level);

    CircularBuffer& buffer; // not owned
    int ringSize;
    int targetDelay = 0;
    int updateCount = 0;
    float glideCoeff = 0.9995f;
    float glideGain = 1.0f - 0.9995f;
    float delay = 0.0f; // smoothed, in samples
    bool settling = true;
    float sampleRate;
};

} // namespace DSP
} // namespace ZEV

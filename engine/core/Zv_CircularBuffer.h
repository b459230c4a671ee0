#pragma once
#include "engine/core/Zv_FloatBuffer.h"

namespace ZEV {
namespace DSP {

// The delay line of one source: blocks are appended at writeIndex and read
// back at a delay in samples, counted back from the end of the newest block.
// Reads and writes stay inside the ring whatever their arguments: a delay
// that does not fit is reduced, and samples older than the ring read as 0.
class CircularBuffer {
public:
    // A sampleRate not above 0 throws SampleRateException, a size below 1
    // BufferSizeException.
    CircularBuffer(int size, float sampleRate);
    // size = 0.001 · sampleRate · lengthMs samples, raised to two blocks of
    // maxBlockSize so that a block and a block-long delay always fit. Throws
    // as above, also for a length that gives no sample or more than an int.
    CircularBuffer(float lengthMs, float sampleRate, int maxBlockSize = 0);

    void write(float const* in, int numFrames);
    // The numFrames samples that end delay samples before the end; a delay
    // beyond size − numFrames reads the oldest samples.
    void read(float* out, int delay, int numFrames) const;
    // Every second sample of the 2 · numFrames samples that end delay samples
    // before the end, oldest first; unfiltered.
    void readHalfSampleRate(float* out, int delay, int numFrames) const;

    int getSize() const { return size; }
    float getSampleRate() const { return sampleRate; }
    float* getData() const { return data.get(); }
    // Index just after the newest sample, in 1 .. size.
    int endIndex() const { return (writeIndex >= 1 && writeIndex <= size) ? writeIndex : size; }

    int writeIndex = 0;
    int size;
    float sampleRate;
    FloatBuffer data;
};

} // namespace DSP
} // namespace ZEV

#pragma once
#include "engine/core/Zv_FloatBuffer.h"

namespace ZEV {
namespace DSP {

class CircularBuffer;
class Table;

// A read tap on a shared delay line. When its delay changes it reads at the
// old and the new delay for one fade (half the table) and cross-fades from
// one to the other, so the jump is not heard. Requests that arrive during a
// fade are dropped.
class XfadeDelay {
public:
    // bufferSize: the most samples one process call produces; below 1 throws
    // BufferSizeException. The buffer and the table must outlive the tap.
    XfadeDelay(CircularBuffer& buffer, Table& table, int bufferSize, bool halfRate);

    // Clamped to 0 .. the delay line's size, in full-rate samples.
    void setDelayInSamples(int delay);
    void setDelayInMs(float ms);
    void process(float* out, int numFrames);

    float sampleRate;
    int fadePosition = 0;
    int maxDelay;
    int tableSize;
    int halfTableSize;
    int currentDelay = 0; // heard
    int targetDelay = 0;  // faded to
    bool crossfading = false;
    bool halfRate;
    FloatBuffer newTap;
    FloatBuffer oldTap;
    CircularBuffer& buffer;
    Table& table;

private:
    void readAt(float* out, int delay, int numFrames) const;
};

} // namespace DSP
} // namespace ZEV

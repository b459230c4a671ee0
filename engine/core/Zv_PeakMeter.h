#pragma once
#include <atomic>

#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_Upsampler.h"

namespace ZEV {

// True peak of one channel: the block is upsampled towards 192 kHz and the
// largest magnitude of about the last 200 ms is published, together with
// the largest ever seen. The published values are atomics, readable from
// any thread. Rates whose 192000 / rate is not 1, 2 or 4 are refused by the
// upsampler; a rate below 1 Hz throws SampleRateException.
class PeakMeter {
public:
    PeakMeter(float sampleRate, int bufferSize);

    void process(float const* in, int numFrames);
    float getTruePeakLinear() const { return truePeak.load(); }
    float getAllTimeTruePeakLinear() const { return allTimePeak.load(); }
    void reset() { allTimePeak.store(0.0f); }

    int getRatio() const { return ratio; }
    int getHistoryLength() const { return historyLength; }

private:
    int sampleRate;
    int bufferSize;
    int ratio;
    int historyLength;
    int historyIndex;
    std::atomic<float> truePeak;
    std::atomic<float> allTimePeak;
    FloatBuffer upsampled;
    FloatBuffer history;
    Upsampler upsampler;
};

// 192000 / rate for a rate of at least 1 Hz; throws SampleRateException otherwise.
int upsampleRatioFor(float sampleRate, char const* where);

} // namespace ZEV

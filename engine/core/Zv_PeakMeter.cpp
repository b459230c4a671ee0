/*
 * Tracks the peak of an upsampled signal: each block's largest magnitude enters a ring sized for
 * about 0.2 s of full blocks, whose maximum becomes the current peak, while the all-time peak only
 * rises.
 */
#include "engine/core/Zv_PeakMeter.h"

#include "engine/core/Zv_Exceptions.h"

#include <algorithm>
#include <cmath>

namespace ZEV {

int upsampleRatioFor(float sampleRate, char const* where)
{
    if (!(sampleRate >= 1.0f) || !std::isfinite(sampleRate))
        throw SampleRateException(1, where);
    // Integer division: 48000 gives 4, 96000 gives 2, and 44100 also gives 4.
    return 192000 / int(sampleRate);
}

// At 48000 Hz with blocks of 512 the ring holds 9600 / 512, cut to 18 blocks.
PeakMeter::PeakMeter(float rate, int size)
    : sampleRate(int(rate))
    , bufferSize(size)
    , ratio(upsampleRatioFor(rate, "PeakMeter"))
    , historyLength(std::max(int(float(sampleRate) * 0.2f / float(std::max(size, 1))), 1))
    , historyIndex(0)
    , truePeak(0.0f)
    , allTimePeak(0.0f)
    , upsampled(std::max(ratio, 1) * std::max(size, 1))
    , history(historyLength, 0.0f)
    , upsampler(ratio, size)
{
}

void PeakMeter::process(float const* in, int numFrames)
{
    if (numFrames <= 0)
        return;
    upsampler.process(upsampled.get(), in, numFrames);
    float blockPeak = 0.0f;
    int const total = ratio * numFrames;
    // std::max keeps its first argument when the second is NaN, so a NaN sample leaves blockPeak
    // as it was.
    for (int i = 0; i < total; ++i)
        blockPeak = std::max(blockPeak, std::fabs(upsampled[i]));
    if (blockPeak > allTimePeak.load())
        allTimePeak.exchange(blockPeak);
    history[historyIndex] = blockPeak;
    historyIndex = (historyIndex + 1) % historyLength;
    float windowPeak = 0.0f;
    for (int i = 0; i < historyLength; ++i)
        windowPeak = std::max(windowPeak, history[i]);
    truePeak.exchange(windowPeak);
}

} // namespace ZEV

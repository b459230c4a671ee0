#include "engine/core/Zv_CbDoppler.h"

#include "engine/core/Zv_Exceptions.h"

#include <algorithm>

namespace ZEV {
namespace DSP {

CbDoppler::CbDoppler(CircularBuffer& ring, float rate)
    : buffer(ring)
    , ringSize(ring.getSize())
    , sampleRate(rate)
{
    if (!(rate > 0.0f))
        throw SampleRateException(1313, "CbDoppler");
}

void CbDoppler::updateDoppler(float distance, int bufferSize, float inverseSpeedOfSound)
{
    float const samples = sampleRate * 0.001f * (distance * inverseSpeedOfSound * 1000.0f);
    // Clamped while still a float: NaN, infinite and huge values do not convert.
    int raw = 0;
    if (samples >= static_cast<float>(ringSize))
        raw = ringSize;
    else if (samples > 0.0f)
        raw = static_cast<int>(samples);
    targetDelay = std::max(std::min(raw, ringSize - std::max(bufferSize, 0)), 0);

    if (settling) {
        if (updateCount == 3)
            settling = false;
        ++updateCount;
        delay = static_cast<float>(targetDelay);
    }
}

void CbDoppler::setDopplerLevel(float level)
{
    // Written so that a NaN level ends on a bound instead of in the pole.
    float const slowness = std::max(0.0f, std::min(1.0f - level, 1.0f));
    glideCoeff = 0.999f + 0.0005f * slowness;
    glideGain = 1.0f - glideCoeff;
}

void CbDoppler::process(float* out, int numFrames)
{
    if (numFrames <= 0)
        return;
    if (numFrames > ringSize) {
        // A block longer than the ring: its first samples are no longer held.
        int const lost = numFrames - ringSize;
        std::fill(out, out + lost, 0.0f);
        out += lost;
        numFrames = ringSize;
    }
    int const maxDelay = ringSize - numFrames;
    if (targetDelay > maxDelay)
        targetDelay = maxDelay;

    float const* ring = buffer.getData();
    int const first = buffer.endIndex() - numFrames; // index of the block's first sample at delay 0
    float const pull = glideGain * static_cast<float>(targetDelay);
    auto advance = [&] {
        if (!settling)
            delay = glideCoeff * delay + pull;
        // Within the ring even when the block is longer than the one the
        // target was set for.
        return std::min(std::max(static_cast<int>(delay), 0), maxDelay);
    };
    auto sampleAt = [&](int i, int d) {
        int j = first + i - d;
        if (j < 0)
            j += ringSize;
        return ring[j];
    };

    int const lead = numFrames % 4;
    int i = 0;
    for (; i < lead; ++i)
        out[i] = sampleAt(i, advance());
    for (; i < numFrames; i += 4) {
        int const d = advance();
        out[i] = sampleAt(i, d);
        out[i + 1] = sampleAt(i + 1, d);
        out[i + 2] = sampleAt(i + 2, d);
        out[i + 3] = sampleAt(i + 3, d);
    }
}

} // namespace DSP
} // namespace ZEV

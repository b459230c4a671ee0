#include "engine/core/Zv_Delay.h"

#include <algorithm>
#include <cmath>

namespace ZEV {
namespace DSP {

namespace {
// Largest float below 2^31: every float up to it converts to int.
constexpr float kMaxIntFloat = 2147483520.0f;

// Whole samples in 0 .. limit, clamped before the conversion.
int clampedSamples(float samples, float limit)
{
    if (!(samples > 0.0f))
        return 0;
    return static_cast<int>(std::min(samples, limit));
}
} // namespace

Delay::Delay(int rate, float maxSeconds)
    : sampleRate(rate)
    , maxDelay(clampedSamples(std::ceil(maxSeconds * static_cast<float>(rate)), kMaxIntFloat))
    , data(maxDelay, 0.0f)
{
}

void Delay::setDelayTime(float seconds)
{
    delaySamples = clampedSamples(static_cast<float>(sampleRate) * seconds, static_cast<float>(maxDelay));
    if (delaySamples > maxDelay) // maxDelay above 2^24 rounds up as a float
        delaySamples = maxDelay;
}

void Delay::process(float* buffer, int numFrames)
{
    if (numFrames <= 0)
        return;
    if (delaySamples >= 1) {
        float* ring = data.get();
        uint64_t const length = static_cast<uint64_t>(delaySamples);
        for (int i = 0; i < numFrames; ++i) {
            uint64_t const j = (counter + static_cast<uint64_t>(i)) % length;
            float const x = buffer[i];
            buffer[i] = ring[j];
            ring[j] = x;
        }
    }
    counter += static_cast<uint64_t>(numFrames);
}

} // namespace DSP
} // namespace ZEV

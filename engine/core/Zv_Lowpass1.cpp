#include "engine/core/Zv_Lowpass1.h"

#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_Exceptions.h"

#include <algorithm>
#include <cmath>

namespace ZEV {
namespace DSP {

namespace {
constexpr float kLnSqrt099 = -0.0050251633f;

float clampedRatio(float cutoff, float sampleRate)
{
    // Written so that a NaN ratio lands on the lower bound.
    return std::max(5e-5f, std::min(cutoff / sampleRate, 0.495f));
}
} // namespace

Lowpass1::Lowpass1(float sampleRate, float cutoff)
{
    if (!(sampleRate > 0.0f))
        throw SampleRateException(937, "Lowpass1");
    baseGain = std::sqrt(2.0f * clampedRatio(cutoff, sampleRate));
    cutScale = kLnSqrt099 - std::log(baseGain);
    generateAntiDenormalTable(noise, 16);
}

void Lowpass1::process(float* buffer, int numFrames, float glide, float cut)
{
    if (!(cut < 1.0f))
        return;
    float const t = std::max(cut, 0.0f) * cutScale;
    float const g = baseGain * quadExponential(t);

    float const e[2] = {noise[noiseIndex], noise[noiseIndex + 1]};
    noiseIndex = (noiseIndex + 2) & 14;

    // T² approximates tan(πf/fs) / (1 + tan(πf/fs)) for the cutoff f = g²·fs/2.
    float const g2 = g * g;
    float const g4 = g2 * g2;
    float const g8 = g4 * g4;
    float const target = ((0.10023925f * g8 - 0.35355338f) * g + 1.2533141f) * g;
    float const step = (target - coeff) * glide;

    float c = coeff;
    float s = state;
    for (int i = 0; i < numFrames; ++i) {
        c += step;
        float const k = c * c;
        float const v = (buffer[i] - s + e[i & 1]) * k;
        float const y = s + v;
        buffer[i] = y;
        s = y + v;
        if (std::isnan(s))
            s = 0.0f;
    }
    coeff = c;
    state = s;
}

} // namespace DSP
} // namespace ZEV

#include "engine/spatial/Zv_HeadShadow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_Exceptions.h"

namespace ZEV {


namespace {

constexpr float kDegToRad = 0.017453294f;
constexpr float kJumpThreshold = 0.6f; // b0 jumps above this glide over the long ramp

float checkedRate(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        throw SampleRateException(34, "HeadShadow");
    return sampleRate;
}

// Shelf with gain 1 at 0 Hz and alpha at half the sample rate.
void shelfCoeffs(float alpha, float samplePeriod, float* c)
{
    float const x = HeadShadow::w0_ * samplePeriod;
    c[0] = 1.0f;
    c[1] = -(1.0f - x) / (1.0f + x);
    c[2] = (alpha + x) / (1.0f + x);
    c[3] = (x - alpha) / (1.0f + x);
}

// High-frequency gain for the left ear: 2.0 facing the ear, 0.1 opposite.
float shadowGain(float azimuth)
{
    float const theta = std::max(std::min(azimuth, 180.0f), -179.0f) + 90.0f;
    return 0.95f * std::cos(theta * kDegToRad) + 1.05f;
}

} // namespace

HeadShadow::HeadShadow(float sampleRate, bool interp)
    : EarFilterPair(checkedRate(sampleRate), kJumpThreshold, interp)
    , samplePeriod(1.0f / sampleRate)
{
    float const alphaAhead = 1.0499998f;
    shelfCoeffs(alphaAhead, samplePeriod, leftCoeffs);
    shelfCoeffs(alphaAhead, samplePeriod, rightCoeffs);
    setEarCoeffs(leftCoeffs, rightCoeffs);
}

HeadShadow::~HeadShadow() = default;

void HeadShadow::updateCoeffs(float azi, float ele)
{
    azimuth = azi;
    elevation = ele;
    shelfCoeffs(shadowGain(azi), samplePeriod, leftCoeffs);
    shelfCoeffs(shadowGain(-azi), samplePeriod, rightCoeffs);
    setEarCoeffs(leftCoeffs, rightCoeffs);
}

void HeadShadow::calcCoeffs(float azi, float, float& a0, float& a1, float& b0, float& b1)
{
    float c[4];
    shelfCoeffs(shadowGain(azi), samplePeriod, c);
    a0 = c[0];
    a1 = c[1];
    b0 = c[2];
    b1 = c[3];
}

} // namespace ZEV

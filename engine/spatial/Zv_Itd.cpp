#include "engine/spatial/Zv_Itd.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_Exceptions.h"

namespace ZEV {


namespace {

constexpr float kMinimumDelay = 1e-3f;
constexpr float kDegToRad = 0.017453294f;
constexpr float kJumpThreshold = 0.05f; // b0 jumps above this glide over the long ramp

float checkedRate(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        throw SampleRateException(127, "Itd");
    return sampleRate;
}

// All-pass (a + z^-1) / (1 + a z^-1), whose delay at 0 Hz is d samples.
void allPassCoeffs(float d, float* c)
{
    float const a = (1.0f - d) / (1.0f + d);
    c[0] = 1.0f;
    c[1] = a;
    c[2] = a;
    c[3] = 1.0f;
}

} // namespace

float Itd::earDelay(float azimuth, float elevation, float sampleRate)
{
    // Angle between the source and the left ear's axis, taken into
    // (-180, 180] so that a source behind the head gets the delay of its
    // mirror image in front.
    float theta = std::max(std::min(azimuth, 180.0f), -179.0f) + 90.0f;
    if (theta > 180.0f)
        theta -= 360.0f;
    float const phi = std::max(std::min(elevation, 90.0f), -89.0f) * kDegToRad;

    float const scale = sampleRate / w0_;
    float const absTheta = std::fabs(theta);
    float d = absTheta < 90.0f ? scale * (1.0f - std::cos(theta * kDegToRad))
                               : scale * ((absTheta - 90.0f) * kDegToRad + 1.0f);
    d *= std::cos(phi);
    // cos(90 degrees) rounds to a tiny negative number; a negative delay
    // would put the all-pass pole outside the unit circle, and a delay of
    // exactly 0 puts it on the circle, where the state drifts without bound.
    // A thousandth of a sample keeps it inside and is inaudible.
    return std::max(d, kMinimumDelay);
}

Itd::Itd(float rate, bool interp)
    : EarFilterPair(checkedRate(rate), kJumpThreshold, interp)
    , sampleRate(rate)
{
    updateCoeffs(0.0f, 0.0f);
}

Itd::~Itd() = default;

void Itd::updateCoeffs(float azi, float ele)
{
    azimuth = azi;
    elevation = ele;
    allPassCoeffs(earDelay(azi, ele, sampleRate), leftCoeffs);
    allPassCoeffs(earDelay(-azi, ele, sampleRate), rightCoeffs);
    setEarCoeffs(leftCoeffs, rightCoeffs);
}

void Itd::calcCoeffs(float azi, float ele, float& a0, float& a1, float& b0, float& b1)
{
    float c[4];
    allPassCoeffs(earDelay(azi, ele, sampleRate), c);
    a0 = c[0];
    a1 = c[1];
    b0 = c[2];
    b1 = c[3];
}

} // namespace ZEV

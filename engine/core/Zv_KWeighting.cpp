#include "engine/core/Zv_KWeighting.h"

#include <cmath>

namespace ZEV {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Analogue prototypes of the published 48 kHz stages.
constexpr double kShelfFrequency = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfBandExponent = 0.4996667741545416;
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;
} // namespace

BiquadCoefficients kWeightingShelf(double sampleRate)
{
    double const k = std::tan(kPi * kShelfFrequency / sampleRate);
    double const vh = std::pow(10.0, kShelfGainDb / 20.0);
    double const vb = std::pow(vh, kShelfBandExponent);
    double const a0 = 1.0 + k / kShelfQ + k * k;
    return {
        float(2.0 * (k * k - 1.0) / a0),
        float((1.0 - k / kShelfQ + k * k) / a0),
        float((vh + vb * k / kShelfQ + k * k) / a0),
        float(2.0 * (k * k - vh) / a0),
        float((vh - vb * k / kShelfQ + k * k) / a0),
    };
}

BiquadCoefficients kWeightingHighPass(double sampleRate)
{
    double const k = std::tan(kPi * kHighPassFrequency / sampleRate);
    double const a0 = 1.0 + k / kHighPassQ + k * k;
    // The numerator of the published 48 kHz stage is exactly 1, -2, 1; the
    // bilinear high-pass keeps that form at every rate.
    return {
        float(2.0 * (k * k - 1.0) / a0),
        float((1.0 - k / kHighPassQ + k * k) / a0),
        1.0f,
        -2.0f,
        1.0f,
    };
}

} // namespace ZEV

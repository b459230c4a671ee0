#include "engine/spatial/Zv_HrtfGeneratorStages.h"

#include <algorithm>
#include <cmath>

namespace ZEV {
namespace Internal {

namespace {

constexpr float kPi = 3.1415927f;

// Weight, delay slope A, base delay B (samples at 44.1 kHz) and elevation
// factor D of the five echoes.
struct Echo {
    float rho, a, b, d;
};
constexpr Echo kEchoes[5] = {
    { 0.5f, 1.0f, 2.0f, 1.0f },
    { -1.0f, 5.0f, 4.0f, 0.5f },
    { 0.5f, 5.0f, 7.0f, 0.5f },
    { -0.25f, 5.0f, 11.0f, 0.5f },
    { 0.25f, 5.0f, 13.0f, 0.5f },
};

// y[i] += h x[i] for i in begin .. end - 1; a loop the compiler vectorises.
void accumulate(float h, float const* __restrict x, float* __restrict y, int begin, int end)
{
    for (int i = begin; i < end; ++i)
        y[i] += h * x[i];
}

} // namespace

float foldAzimuth(float azimuth)
{
    if (azimuth > 90.0f)
        return 180.0f - azimuth;
    if (azimuth < -90.0f)
        return -180.0f - azimuth;
    return azimuth;
}

int pinnaEchoSpan(float f)
{
    // The longest delay is (5 + 13) f samples; two taps are touched per echo.
    return static_cast<int>(18.0f * f) + 3;
}

void writePinnaEchoes(float* h, int size, float spreadAzimuth, float elevation, float f)
{
    std::fill(h, h + size, 0.0f);
    h[0] = 1.0f;
    float const c = std::cos(spreadAzimuth * kPi / 180.0f * 0.5f);
    float const psi = kPi / 2.0f - elevation * kPi / 180.0f; // 0 at the zenith, pi at the nadir
    for (Echo const& e : kEchoes) {
        float const tau = (e.a * f) * c * std::sin((e.d * f) * psi) + e.b * f;
        // Above 88.2 kHz the delay can turn negative at low elevations.
        int const k = std::max(static_cast<int>(std::floor(tau)), 0);
        float const fr = tau - static_cast<float>(k);
        int const i0 = k >= 1 ? k - 1 : 0;
        h[i0] += e.rho * (1.0f - fr);
        h[k] += e.rho * fr;
    }
}

void firOutputs(float const* taps, int numTaps, float const* x, int xSize, int first, int inStride, int count,
    float* y, int outStride)
{
    for (int i = 0; i < count; ++i)
        y[i * outStride] = 0.0f;
    // Taps outer, outputs inner: each output still sums in tap order, and
    // the independent outputs keep the processor busy.
    for (int k = 0; k < numTaps; ++k) {
        float const h = taps[k];
        // x index n = first + inStride i - k must lie in 0 .. xSize - 1.
        int const lowest = k - first; // inStride i >= lowest
        int const highest = xSize - 1 + k - first; // inStride i <= highest
        if (highest < 0)
            continue;
        int const begin = lowest > 0 ? (lowest + inStride - 1) / inStride : 0;
        int const end = std::min(count, highest / inStride + 1);
        if (inStride == 1 && outStride == 1)
            accumulate(h, x + first - k, y, begin, end);
        else
            for (int i = begin; i < end; ++i)
                y[i * outStride] += h * x[first + inStride * i - k];
    }
}

int polyphaseTaps(float const* taps, int numTaps, int phase, int step, float* out)
{
    int n = 0;
    for (int k = phase; k < numTaps; k += step)
        out[n++] = taps[k];
    return n;
}

} // namespace Internal
} // namespace ZEV

#include "engine/spatial/Zv_HrtfGeneratorStages.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

#include "engine/core/Zv_DspUtils.h"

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

// y[i] += h x[i] for i in 0 .. n - 1, four at a time; every element is one
// product and one sum, as in the scalar form.
void accumulate(float h, float const* x, float* y, int n)
{
    __m128 const hv = _mm_set1_ps(h);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(y + i, _mm_add_ps(_mm_loadu_ps(y + i), _mm_mul_ps(hv, _mm_loadu_ps(x + i))));
    for (; i < n; ++i)
        y[i] += h * x[i];
}

} // namespace

GeneratorWorkspace& GeneratorWorkspace::forThisThread()
{
    static thread_local GeneratorWorkspace workspace;
    return workspace;
}

float* GeneratorWorkspace::buffer(int slot, int size)
{
    std::vector<float>& b = buffers[slot];
    if (b.size() < static_cast<size_t>(size))
        b.resize(static_cast<size_t>(size));
    return b.data();
}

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

void firOutputs(float const* taps, int numTaps, float const* x, int xSize, int first, int count, float* y)
{
    std::fill(y, y + count, 0.0f);
    if (numTaps <= 8) {
        // Short filters: taps outer, outputs inner. Output i reads input
        // first + i - k, which must lie in 0 .. xSize - 1.
        for (int k = 0; k < numTaps; ++k) {
            int const begin = std::max(0, k - first);
            int const end = std::min(count, xSize + k - first);
            if (begin < end)
                accumulate(taps[k], x + (first + begin - k), y + begin, end - begin);
        }
        return;
    }
    // Long filters: inputs from the last to the first, skipping zeros; each
    // output still meets its taps in ascending order. Input n reaches output
    // n - first + k through tap k.
    for (int n = std::min(xSize, first + count) - 1; n >= 0; --n) {
        float const v = x[n];
        if (v == 0.0f)
            continue;
        int const kBegin = std::max(0, first - n);
        int const kEnd = std::min(numTaps, first - n + count);
        if (kBegin < kEnd)
            accumulate(v, taps + kBegin, y + (n - first + kBegin), kEnd - kBegin);
    }
}

void decimatedFirOutputs(float const* taps, int numTaps, float const* x, int xSize, int first, int factor, int count,
    float* y, float* scratch)
{
    // Split x into its factor phases, each contiguous: phase p holds x[p + factor m].
    constexpr int kMaxFactor = 8;
    factor = std::min(std::max(factor, 1), kMaxFactor);
    float* phase[kMaxFactor];
    int phaseLength[kMaxFactor];
    float* next = scratch;
    for (int p = 0; p < factor; ++p) {
        phaseLength[p] = (xSize - p + factor - 1) / factor;
        phase[p] = next;
        DSP::deve(next, x, phaseLength[p], factor, p);
        next += phaseLength[p];
    }
    std::fill(y, y + count, 0.0f);
    // Taps outer, outputs inner: each output still sums in tap order.
    for (int k = 0; k < numTaps; ++k) {
        int const d = first - k; // x index of output i is d + factor i
        int const p = ((d % factor) + factor) % factor;
        int const base = (d - p) / factor; // phase index of output i is base + i
        int const begin = std::max(0, -base);
        int const end = std::min(count, phaseLength[p] - base);
        if (begin < end)
            accumulate(taps[k], phase[p] + (base + begin), y + begin, end - begin);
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

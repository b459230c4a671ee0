/*
 * Builds the N-tap impulse response of an HRTF for one direction from a unit impulse and its pinna
 * echoes. Both generators start from literalEchoes, then zero-stuff by four with ieve, filter, and
 * decimate with deve. Filter delay is taken out by reading from later samples, so the standard
 * route runs several stages past N to have them. The taps come from the table classes, so the
 * route is independent but the coefficients are shared.
 */
#include "literal_generators.h"

#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_Fir.h"
#include "engine/spatial/Zv_HrtfHqTable.h"
#include "engine/spatial/Zv_HrtfStandardTable.h"

#include <algorithm>
#include <cmath>

namespace ZEVTest {

namespace {

constexpr float kPi = 3.1415927f;

// A fresh filter with the table's taps over the first m samples of b.
void filterInPlace(float* b, int m, float const* taps, int numTaps)
{
    ZEV::SIMD::Fir fir(numTaps);
    fir.process(b, b, m, taps);
}

void filterInto(float* out, float const* in, int m, float const* taps, int numTaps)
{
    ZEV::SIMD::Fir fir(numTaps);
    fir.process(out, in, m, taps);
}

// Mirrors a rear angle to the front, for input within -180 to 180: 135 becomes 45 and -135 becomes
// -45, while 90 stays.
float fold(float a)
{
    return a > 90.0f ? 180.0f - a : (a < -90.0f ? -180.0f - a : a);
}

} // namespace

std::vector<float> literalEchoes(int size, float c, float psi, float f)
{
    float const rho[5] = { 0.5f, -1.0f, 0.5f, -0.25f, 0.25f };
    float const A[5] = { 1, 5, 5, 5, 5 }, B[5] = { 2, 4, 7, 11, 13 }, D[5] = { 1, 0.5f, 0.5f, 0.5f, 0.5f };
    std::vector<float> h(size, 0.0f);
    h[0] = 1.0f;
    for (int n = 0; n < 5; ++n) {
        float const tau = (A[n] * f) * c * std::sin((D[n] * f) * psi) + B[n] * f;
        int k = int(std::floor(tau));
        if (k < 0)
            k = 0;
        float const fr = tau - float(k);
        // The split keeps each echo's weight: tau 2.3 puts 0.7 of rho on tap 1 and 0.3 on tap 2.
        // The rho values sum to zero, so the taps sum to 1. No index is checked against size,
        // which must exceed 18 * f, the largest tau for c up to 1.
        int const i0 = k >= 1 ? k - 1 : 0;
        h[i0] += rho[n] * (1.0f - fr);
        h[k] += rho[n] * fr;
    }
    return h;
}

std::vector<float> literalStandardResponse(float azimuth, float elevation, float sampleRate, int N)
{
    using T = ZEV::HrtfStandardTable;
    float const f = sampleRate / 44100.0f;
    float const k = sampleRate >= 44100.0f ? 1.5f : 2.5f;
    int const S = std::max(int(float(N) * k), N + 20);
    int const RS = std::max(int(k * float(4 * N)), 4 * N + 32);
    std::vector<float> Q(S, 0.0f), R(RS, 0.0f);

    float const c = std::cos(fold(azimuth) * kPi / 180.0f * 0.5f);
    float const psi = kPi / 2.0f - elevation * kPi / 180.0f;
    std::vector<float> P = literalEchoes(S, c, psi, f);

    bool const from48k = sampleRate >= 48000.0f;
    int const L = from48k ? 30 : 27;
    float const* timbre = from48k ? T::pTimbreCorrectionCoeffs48 : T::pTimbreCorrectionCoeffs44;
    int offset = 0;
    if (f < 1.0f) {
        filterInto(Q.data(), P.data(), N + 20, T::pFirstLowpass, 41);
        std::fill(P.begin(), P.end(), 0.0f);
        for (int i = 0; i <= S - 21; ++i)
            P[i] = Q[i + 20];
        // Gives 13, since rates below 44100 use the 27-tap set; from 44100 up, offset stays 0 and
        // the timbre filter's delay remains in the response.
        offset = (L - 1) / 2;
    }
    filterInPlace(P.data(), N + offset, timbre, L);
    std::fill(Q.begin(), Q.end(), 0.0f);
    for (int i = 0; i <= S - offset - 1; ++i)
        Q[i] = P[i + offset];
    ZEV::DSP::ieve(R.data(), Q.data(), N, 4, 0);
    filterInPlace(R.data(), 4 * N + 32, T::pin_upfir, 15);
    // Drops (15 - 1) / 2 = 7 samples of filter delay; ascending order reads each sample before it
    // is overwritten.
    for (int i = 0; i <= 4 * N - 8; ++i)
        R[i] = R[i + 7];
    filterInPlace(R.data(), 4 * N + 25, T::pin_downfir, 51);
    std::fill(P.begin(), P.end(), 0.0f);
    ZEV::DSP::deve(P.data(), R.data() + 25, N, 4, 0);
    return std::vector<float>(P.begin(), P.begin() + N);
}

std::vector<float> literalHqResponse(float azimuth, float elevation, float sampleRate, int N)
{
    using T = ZEV::HrtfHqTable;
    // 455 and 1820 floats suffice up to N = 425; larger tap counts get more room.
    int const base = std::max(455, N + 40);
    std::vector<float> g(base, 0.0f), U(4 * base, 0.0f);
    float const f = sampleRate / 44100.0f;
    // Unlike the standard route, the azimuth is not folded here: c falls to 0 at 180 instead of
    // returning to 1.
    float const c = std::cos(azimuth * kPi / 180.0f * 0.5f);
    float const psi = kPi / 2.0f - elevation * kPi / 180.0f;
    std::vector<float> h = literalEchoes(base, c, psi, f);

    float const folded = fold(azimuth);
    float const X = (180.0f / (folded + 180.0f)) * (elevation - 80.0f);
    // Straight ahead at elevation 0, X is -80 and the delay 0.744 * 1.2 = 0.893 ms, tap 42 at
    // 48000. The fabs matters once X * X passes 25000 and the bracket turns negative.
    float const tauS = std::fabs((1.0f - 0.00004f * X * X) * 1.2f * (180.0f - folded) / 180.0f) / 1000.0f * sampleRate;
    int ks = int(tauS);
    if (ks >= N)
        ks = N - 1;
    h[ks] += 0.45f;

    ZEV::DSP::ieve(U.data(), h.data(), N, 4, 0);
    filterInPlace(U.data(), 4 * N, T::downsample_fir, 51);
    std::fill(h.begin(), h.end(), 0.0f);
    ZEV::DSP::deve(h.data(), U.data() + 25, N, 4, 0);
    filterInPlace(h.data(), N, T::compensation_filter_44, 61);
    for (int i = 0; i < N; ++i)
        g[i] = h[i + 30];
    std::vector<float> out(g.begin(), g.begin() + N);
    float s = 0.0f;
    for (float v : out)
        s += v;
    for (float& v : out)
        v *= 1.0f / s;
    return out;
}

} // namespace ZEVTest

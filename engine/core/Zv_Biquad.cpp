/*
 * Turns frequency, Q and gain into second-order filter coefficients and runs them sample by sample
 * over a signal. setFilterParams calls the design picked by type; each design takes shared
 * trigonometric terms from prewarp and hands raw coefficients to storeNormalised, which scales
 * them and passes them to setCoeffs, where stability is checked. process then applies the stored
 * set and carries the last two inputs and outputs from one block to the next.
 */
#include "engine/core/Zv_Biquad.h"

#include <cmath>

namespace ZEV {

Biquad::Biquad(float rate, BiquadType type)
    : sampleRate(rate)
    , design(designFor(type))
{
}

// A refused set leaves the member defaults, whose b coefficients are all 0, so process outputs
// silence.
Biquad::Biquad(float na0, float na1, float na2, float nb0, float nb1, float nb2)
{
    setCoeffs(na0, na1, na2, nb0, nb1, nb2);
}

Biquad::Design Biquad::designFor(BiquadType type)
{
    switch (type) {
    case BiquadType::LowPass: return &Biquad::lowPass;
    case BiquadType::HighPass: return &Biquad::highPass;
    case BiquadType::BandPass: return &Biquad::bandPass;
    case BiquadType::LowShelf: return &Biquad::lowShelf;
    case BiquadType::HighShelf: return &Biquad::highShelf;
    case BiquadType::PeakingEQ: return &Biquad::peakingEQ;
    case BiquadType::Notch: return &Biquad::notch;
    case BiquadType::AllPass: return &Biquad::allPass;
    default: return nullptr;
    }
}

void Biquad::reset(float rate, BiquadType type)
{
    sampleRate = rate;
    design = designFor(type);
    a0 = 1.0f;
    a1 = a2 = b0 = b1 = b2 = 0.0f;
    x1 = x2 = y1 = y2 = 0.0f;
}

bool Biquad::isFilterStable(float a1, float a2)
{
    // A negative d means a complex pair, whose shared magnitude is tested: a1 = -1, a2 = 0.5 gives
    // d = -1, parts of size 0.5 and 0.5, magnitude about 0.71, stable.
    float const d = a1 * a1 - 4.0f * a2;
    if (d < 0.0f) {
        float const re = a1 / 2.0f;
        float const im = std::sqrt(-d) / 2.0f;
        return std::sqrt(re * re + im * im) < 1.0f;
    }
    // Also reached by NaN, which then fails both comparisons.
    float const root = std::sqrt(d);
    // Real roots are tested one by one: a1 = -2.5, a2 = 1 gives roots 2 and 0.5, so the set is
    // refused.
    return std::fabs((-a1 + root) / 2.0f) < 1.0f && std::fabs((-a1 - root) / 2.0f) < 1.0f;
}

bool Biquad::setCoeffs(float na0, float na1, float na2, float nb0, float nb1, float nb2)
{
    // The test takes a1 and a2 as already divided by a0, and process never reads a0, so callers
    // must pass normalised values.
    if (!isFilterStable(na1, na2))
        return false;
    a0 = na0;
    a1 = na1;
    a2 = na2;
    b0 = nb0;
    b1 = nb1;
    b2 = nb2;
    return true;
}

bool Biquad::storeNormalised(float na0, float na1, float na2, float nb0, float nb1, float nb2)
{
    // With na0 = 0 the scaled feedback terms become infinite or NaN and the set is refused.
    float const inv = 1.0f / na0;
    return setCoeffs(1.0f, na1 * inv, na2 * inv, nb0 * inv, nb1 * inv, nb2 * inv);
}

Biquad::Prewarp Biquad::prewarp(float f, float qv) const
{
    // For f at a quarter of sampleRate, w0 is π/2, so s is 1, c about 0 and, with qv = 0.5, alpha
    // is 1; lowPass then stores b0, b1, b2 of about 0.25, 0.5, 0.25.
    float const w0 = static_cast<float>(6.283185307179586 * double(f) / double(sampleRate));
    float const s = std::sin(w0);
    return {s, std::cos(w0), s / (2.0f * qv)};
}

bool Biquad::lowPass(float f, float qv, float)
{
    Prewarp const p = prewarp(f, qv);
    float const b = (1.0f - p.c) / 2.0f;
    return storeNormalised(1.0f + p.alpha, -2.0f * p.c, 1.0f - p.alpha, b, 1.0f - p.c, b);
}

bool Biquad::highPass(float f, float qv, float)
{
    Prewarp const p = prewarp(f, qv);
    float const b = (1.0f + p.c) / 2.0f;
    return storeNormalised(1.0f + p.alpha, -2.0f * p.c, 1.0f - p.alpha, b, -(1.0f + p.c), b);
}

bool Biquad::bandPass(float f, float qv, float)
{
    Prewarp const p = prewarp(f, qv);
    return storeNormalised(1.0f + p.alpha, -2.0f * p.c, 1.0f - p.alpha, p.alpha, 0.0f, -p.alpha);
}

bool Biquad::notch(float f, float qv, float)
{
    Prewarp const p = prewarp(f, qv);
    return storeNormalised(1.0f + p.alpha, -2.0f * p.c, 1.0f - p.alpha, 1.0f, -2.0f * p.c, 1.0f);
}

bool Biquad::allPass(float f, float qv, float)
{
    Prewarp const p = prewarp(f, qv);
    // The b terms are the a terms in reverse order, which keeps the magnitude at 1 while the phase
    // changes.
    return storeNormalised(1.0f + p.alpha, -2.0f * p.c, 1.0f - p.alpha, 1.0f - p.alpha, -2.0f * p.c, 1.0f + p.alpha);
}

bool Biquad::peakingEQ(float f, float qv, float g)
{
    Prewarp const p = prewarp(f, qv);
    // A is the square root of the linear gain because the response at f reaches A * A: 20 dB gives
    // A of about 3.16 and a peak of 10.
    float const A = std::pow(10.0f, g / 40.0f);
    return storeNormalised(1.0f + p.alpha / A, -2.0f * p.c, 1.0f - p.alpha / A,
                           1.0f + p.alpha * A, -2.0f * p.c, 1.0f - p.alpha * A);
}

bool Biquad::lowShelf(float f, float qv, float g)
{
    Prewarp const p = prewarp(f, qv);
    float const A = std::pow(10.0f, g / 40.0f);
    float const k = 2.0f * std::sqrt(A) * p.alpha;
    float const ap = A + 1.0f, am = A - 1.0f;
    return storeNormalised(ap + am * p.c + k, -2.0f * (am + ap * p.c), ap + am * p.c - k,
                           A * (ap - am * p.c + k), 2.0f * A * (am - ap * p.c), A * (ap - am * p.c - k));
}

bool Biquad::highShelf(float f, float qv, float g)
{
    Prewarp const p = prewarp(f, qv);
    float const A = std::pow(10.0f, g / 40.0f);
    float const k = 2.0f * std::sqrt(A) * p.alpha;
    float const ap = A + 1.0f, am = A - 1.0f;
    return storeNormalised(ap - am * p.c + k, 2.0f * (am - ap * p.c), ap - am * p.c - k,
                           A * (ap + am * p.c + k), -2.0f * A * (am + ap * p.c), A * (ap + am * p.c - k));
}

bool Biquad::setFilterParams(float f, float qv, float g)
{
    if (f == frequency && qv == q && g == gain)
        return true;
    if (design == nullptr)
        return false;
    if (!(this->*design)(f, qv, g))
        return false;
    frequency = f;
    q = qv;
    gain = g;
    return true;
}

void Biquad::process(float const* in, float* out, int numFrames)
{
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    for (int i = 0; i < numFrames; ++i) {
        float const x = in[i];
        float const y = b1 * sx1 + b0 * x + b2 * sx2 - a1 * sy1 - a2 * sy2;
        // The older state moves first; in the other order sx2 would receive the current sample.
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        out[i] = y;
    }
    // A NaN or infinite sample would stay in the recursion for ever: the
    // filter starts again from silence after the block that carried it.
    if (!(std::isfinite(sx1) && std::isfinite(sx2) && std::isfinite(sy1) && std::isfinite(sy2)))
        sx1 = sx2 = sy1 = sy2 = 0.0f;
    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}

} // namespace ZEV

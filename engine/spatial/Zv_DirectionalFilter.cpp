/*
 * Makes a mono block quieter and duller as the listener moves off the source's facing.
 * setFilterParams stores clamped settings and raises paramsChanged; the next process turns them
 * into one angle gain, from which the block gain and both shelf cuts follow. process then ramps
 * from previousGain, which carries the gain across blocks, and runs the shelves over the ramped
 * output.
 */
#include "engine/spatial/Zv_DirectionalFilter.h"

#include <cmath>
#include <xmmintrin.h>

#include "engine/core/Zv_QuatMath.h"

namespace ZEV {

namespace {
bool sameVector(ZvVector const& a, ZvVector const& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Angle in degrees between two vectors. A zero-length vector (a source at
// the listener) counts as on axis, and rounding can't push the cosine out
// of -1..1.
float angleBetween(ZvVector const& a, ZvVector const& b)
{
    float const lengths = length(a) * length(b);
    if (lengths == 0.0f)
        return 0.0f;
    float cosine = dot(a, b) / lengths;
    if (cosine > 1.0f)
        cosine = 1.0f;
    if (cosine < -1.0f)
        cosine = -1.0f;
    return std::acos(cosine) * 57.29578f;
}

// out[i] = in[i] * (g + i*d), the gains formed by repeated addition of d.
void applyRamp(float const* in, float* out, float g, float d, int n)
{
    float const g1 = g + d, g2 = g1 + d, g3 = g2 + d;
    __m128 gains = _mm_set_ps(g3, g2, g1, g);
    __m128 const d4 = _mm_set1_ps(4.0f * d);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(in + i), gains));
        gains = _mm_add_ps(gains, d4);
    }
    // Lane 0 holds the gain of frame i, so the frames left over carry on the same ramp.
    g = _mm_cvtss_f32(gains);
    for (; i < n; ++i, g += d)
        out[i] = in[i] * g;
}
} // namespace

DirectionalFilter::DirectionalFilter(float rate)
    : sampleRate(rate)
    , shelf(rate, Biquad::BiquadType::HighShelf)
    , upperShelf(rate, Biquad::BiquadType::HighShelf)
{
}

void DirectionalFilter::setFilterParams(DirectionalFilterParams p)
{
    if (sameVector(p.forward, params.forward) && sameVector(p.toListener, params.toListener) && p.level == params.level
        && p.coneAngle == params.coneAngle && p.frequencyScale == params.frequencyScale)
        return;
    paramsChanged = true;
    params = p;
    forward = p.forward;
    toListener = p.toListener;

    float cone = p.coneAngle < 0.0f ? 0.0f : p.coneAngle;
    cone = cone > 360.0f ? 360.0f : cone;
    float const half = cone * 0.5f;
    halfConeAngle = half > 0.1f ? half : 0.1f;

    level = p.level < 0.0f ? 0.0f : p.level;
    level = level > 1.0f ? 1.0f : level;
    frequencyScale = p.frequencyScale;
}

float DirectionalFilter::stepDownFunctionWithKnee(float angle) const
{
    // Beyond the cone edge the gain falls in a straight line to a floor set by level. With level 1
    // and a half cone of 75 degrees the slope is -2.5 and the floor 0: gain 0.5 at 111 degrees, 0
    // from 147. With level 0 the slope is 0 and the floor 1.
    float const x = (std::fabs(angle) - halfConeAngle) / 180.0f;
    if (x < 0.0f)
        return 1.0f;
    float const slope = -2.5f * std::pow(level, 1.5f);
    float const floorSquared = (1.0f - level) * 1.05f - 0.05f;
    float const floor = std::sqrt(floorSquared > 0.0f ? floorSquared : 0.0f);
    float const gain = 1.0f + x * slope;
    return gain > floor ? gain : floor;
}

void DirectionalFilter::updateGainAndShelves()
{
    float const g = stepDownFunctionWithKnee(angleBetween(toListener, forward));
    targetGain = g * g;
    shelfFrequency = 2000.0f / frequencyScale;
    // g = 0.5 gives a block gain of 0.25, a cut of -36 and q values of 0.35 and 0.3; at g = 1 the
    // cut is 0 and the second q is held at 0.01.
    float const cut = -72.0f * (1.0f - g);
    float const q = (1.0f - g) * 180.0f * 0.0033333334f + 0.05f;
    float const upperQ = q - 0.05f;
    shelf.setFilterParams(shelfFrequency, q, cut);
    upperShelf.setFilterParams(shelfFrequency * 10.0f, upperQ > 0.01f ? upperQ : 0.01f, cut);
    paramsChanged = false;
}

void DirectionalFilter::process(float const* in, float* out, int numFrames)
{
    if (paramsChanged)
        updateGainAndShelves();
    // An empty block must not use up the fade to a new gain.
    if (!enabled || numFrames <= 0)
        return;
    applyRamp(in, out, previousGain, (targetGain - previousGain) / float(numFrames), numFrames);
    // The ramp stops one step short: from 1 to 0 over 4 frames the gains are 1, 0.75, 0.5, 0.25,
    // and the next block starts at 0.
    previousGain = targetGain;
    shelf.process(out, out, numFrames);
    // The second shelf sits at ten times shelfFrequency and runs only when that is below 0.4 of
    // the sample rate: with a scale of 1, at rates above 50 kHz.
    if (sampleRate > shelfFrequency * 25.0f)
        upperShelf.process(out, out, numFrames);
}

} // namespace ZEV

#include "engine/spatial/Zv_AmbiPanner.h"

#include <algorithm>
#include <cstring>
#include <xmmintrin.h>

namespace ZEV {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

void zero(float* p, int n)
{
    __m128 const z = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(p + i, z);
    for (; i + 2 <= n; i += 2)
        p[i] = p[i + 1] = 0.0f;
    for (; i < n; ++i)
        p[i] = 0.0f;
}

// out[i] += in[i] * (g + i*d), the gains formed by repeated addition of d.
void addRamped(float const* in, float* out, float g, float d, int n)
{
    float const g1 = g + d, g2 = g1 + d, g3 = g2 + d;
    __m128 gains = _mm_set_ps(g3, g2, g1, g);
    __m128 const d4 = _mm_set1_ps(4.0f * d);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 const x = _mm_mul_ps(_mm_loadu_ps(in + i), gains);
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), x));
        gains = _mm_add_ps(gains, d4);
    }
    g = _mm_cvtss_f32(gains);
    for (; i + 2 <= n; i += 2) {
        float const next = g + d;
        out[i] += in[i] * g;
        out[i + 1] += in[i + 1] * next;
        g = next + d;
    }
    if (i < n)
        out[i] += in[i] * g;
}
} // namespace

AmbiPanner::AmbiPanner(float sampleRate, int, bool, AmbisonicsFormat format)
    : coefGenerator(format)
    , order(coefGenerator.getAmbisonicOrder())
    , numHarmonics(coefGenerator.getNumberOfHarmonics())
    , numOutputChannels(numHarmonics)
    , isEngineFormat(static_cast<unsigned>(format) < 2u)
    , rawGains(numHarmonics, 0.0f)
    , spreadGains(numHarmonics, 0.0f)
    , targetGains(numHarmonics, 0.0f)
    , currentGains(numHarmonics, 0.0f)
{
    // The fade runs at the full rate whatever halfRate says.
    crossFader.setStateRampTime(crossFadeRampLength(sampleRate));
    setAziEle(0.0f, 0.0f);
}

AmbiPanner::~AmbiPanner() = default;

void AmbiPanner::setAziEle(float azimuth, float elevation)
{
    // Ambisonic azimuth runs the other way; the engine layouts add 90 degrees.
    float const offset = isEngineFormat ? 90.0f : 0.0f;
    float theta = (offset - azimuth) * kPi / 180.0f;
    if (theta < 0.0f)
        theta += kTwoPi;
    float phi = (90.0f - elevation) * kPi / 180.0f;
    if (phi < 0.0f)
        phi = 0.0f;
    if (phi > kPi)
        phi = kPi;
    coefGenerator.setThetaPhi(theta, phi);
    std::copy(coefGenerator.getGains(), coefGenerator.getGains() + numHarmonics, rawGains.get());
    calculateSpreadGains();
}

void AmbiPanner::setSpread(float newSpread)
{
    spread = newSpread;
    calculateSpreadGains();
}

void AmbiPanner::calculateSpreadGains()
{
    for (int n = 0; n <= order; ++n) {
        float const weight = std::max(0.0f, float(2 - n) * (spread * 0.65f) + (1.0f - spread));
        int const last = std::min(n * n + 2 * n, numHarmonics - 1);
        for (int i = n * n; i <= last; ++i)
            spreadGains[i] = rawGains[i] * weight;
    }
}

int AmbiPanner::process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel)
{
    if (!in.channels[inputChannel])
        return -2;
    for (int c = 0; c < numOutputChannels; ++c) {
        if (!out.channels[c])
            return -2;
        zero(out.channels[c], numFrames);
    }
    processAndSumAmbiEncoder(in, out, numFrames, inputChannel);
    return 0;
}

void AmbiPanner::processAndSumAmbiEncoder(AudioBufferList const& in, AudioBufferList& out, int numFrames,
    int inputChannel)
{
    // An empty block must not use up the fade to a new target.
    if (numFrames <= 0)
        return;
    float const* source = in.channels[inputChannel];
    std::copy(spreadGains.get(), spreadGains.get() + numHarmonics, targetGains.get());
    float const step = 1.0f / float(numFrames);
    for (int c = 0; c < numOutputChannels; ++c) {
        float const d = (targetGains[c] - currentGains[c]) * step;
        addRamped(source, out.channels[c], currentGains[c], d, numFrames);
    }
    std::copy(targetGains.get(), targetGains.get() + numHarmonics, currentGains.get());
}

} // namespace ZEV

/*
 * Turns a direction and a spread into one gain per ambisonic channel and applies those gains to a
 * mono block. setAziEle fills rawGains, calculateSpreadGains weights them into spreadGains, and
 * the three render methods ramp currentGains toward that result. Each render method calls
 * nextRamp, then an Encode kernel, then finishRamp, and that order must hold for the next block to
 * continue where this one ended.
 */
#include "engine/spatial/Zv_AmbiPanner.h"

#include <algorithm>
#include <cstring>

#include "engine/spatial/Zv_EncodeKernels.h"

namespace ZEV {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
} // namespace

// The initialisers depend on the declaration order in the class: coefGenerator comes first because
// the order, the channel counts and the sizes of the five gain buffers are read from it.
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
    , gainSteps(numHarmonics, 0.0f)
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
    // In an engine format azimuth 90 gives theta 0, and azimuth 180 gives -90 degrees, which the
    // wrap below turns into 270.
    float theta = (offset - azimuth) * kPi / 180.0f;
    if (theta < 0.0f)
        theta += kTwoPi;
    // phi is measured down from the zenith: elevation 90 gives 0 and elevation 0 gives pi / 2.
    // Elevations beyond 90 either way are held at the pole.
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

// Works from rawGains each time, so repeated spread changes do not compound.
void AmbiPanner::calculateSpreadGains()
{
    for (int n = 0; n <= order; ++n) {
        // At spread 1 the weights for orders 0, 1 and 2 are 1.3, 0.65 and 0; at 0.5 they are 1.15,
        // 0.825 and 0.5. The max stops higher orders from going negative and flipping sign.
        float const weight = std::max(0.0f, float(2 - n) * (spread * 0.65f) + (1.0f - spread));
        // Order n fills channels n * n to n * n + 2 * n, so order 1 is 1 to 3. The cap keeps the
        // loop inside the buffers when the format has fewer channels.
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
        if (!out.channels[c]) {
            // The length has not been checked yet, so the max keeps a negative count from giving
            // fill a reversed range.
            for (int k = 0; k < c; ++k)
                std::fill(out.channels[k], out.channels[k] + std::max(numFrames, 0), 0.0f);
            return -2;
        }
    }
    if (numFrames <= 0)
        return 0;
    // Every output is written once, with the ramped gains.
    float const* step = nextRamp(numFrames);
    Encode::writePlanar(in.channels[inputChannel], out.channels, numOutputChannels, numFrames, currentGains.get(), step);
    finishRamp();
    return 0;
}

void AmbiPanner::processAndSumAmbiEncoder(AudioBufferList const& in, AudioBufferList& out, int numFrames,
    int inputChannel)
{
    // An empty block must not use up the fade to a new target.
    if (numFrames <= 0)
        return;
    float const* step = nextRamp(numFrames);
    Encode::addPlanar(in.channels[inputChannel], out.channels, numOutputChannels, numFrames, currentGains.get(), step);
    finishRamp();
}

void AmbiPanner::encodeAndSumInterleaved(float const* in, float* out, int stride, int numFrames)
{
    if (numFrames <= 0)
        return;
    float const* step = nextRamp(numFrames);
    Encode::addInterleaved(in, out, stride, numOutputChannels, numFrames, currentGains.get(), step);
    finishRamp();
}

float const* AmbiPanner::nextRamp(int numFrames)
{
    std::copy(spreadGains.get(), spreadGains.get() + numHarmonics, targetGains.get());
    float const inverse = 1.0f / float(numFrames);
    // Going from 0 to 0.5 over 4 frames gives a step of 0.125. Callers have already ruled out zero
    // frames, which would divide by zero.
    for (int c = 0; c < numOutputChannels; ++c)
        gainSteps[c] = (targetGains[c] - currentGains[c]) * inverse;
    return gainSteps.get();
}

// Storing the target itself, not a sum of steps, keeps rounding errors from building up over
// blocks.
void AmbiPanner::finishRamp() { std::copy(targetGains.get(), targetGains.get() + numHarmonics, currentGains.get()); }

} // namespace ZEV

/*
 * Runs one smoothed first-order filter per ear: both are built with the same glide settings but
 * are separate objects, so each ear keeps its own coefficients and signal.
 */
#include "engine/spatial/Zv_EarFilterPair.h"

#include "engine/core/Zv_MakeUnique.h"

namespace ZEV {

namespace {
std::unique_ptr<DSP::SmoothIIR> makeFilter(float sampleRate, float jumpThreshold)
{
    return ZEV::make_unique<DSP::SmoothIIR>(static_cast<int>(0.002 * sampleRate),
        static_cast<int>(0.1 * sampleRate), jumpThreshold);
}
} // namespace

EarFilterPair::EarFilterPair(float sampleRate, float jumpThreshold, bool interp)
    : interpolate(interp)
    , leftFilter(makeFilter(sampleRate, jumpThreshold))
    , rightFilter(makeFilter(sampleRate, jumpThreshold))
{
}

void EarFilterPair::setEarCoeffs(float const* left, float const* right)
{
    // a0 is passed as 1 and element 0 of each array isn't read, so the other three coefficients
    // must already be divided by a0.
    leftFilter->setCoeffs(1.0f, left[1], left[2], left[3]);
    rightFilter->setCoeffs(1.0f, right[1], right[2], right[3]);
}

void EarFilterPair::process(float* left, float* right, int numFrames)
{
    if (interpolate) {
        leftFilter->process(left, numFrames);
        rightFilter->process(right, numFrames);
    } else {
        leftFilter->processNoInterp(left, numFrames);
        rightFilter->processNoInterp(right, numFrames);
    }
}

} // namespace ZEV

/*
 * Gives a mono channel a direction by copying it to both ear outputs and running the HeadShadow
 * filters over them in place.
 */
#include "engine/spatial/Zv_ApproxPanner.h"

#include "engine/spatial/Zv_EarCopy.h"


#include "engine/core/Zv_MakeUnique.h"

namespace ZEV {

ApproxPanner::ApproxPanner(float sampleRate, int blockSize, bool halfRate, bool interpolate)
{
    // With halfRate, 48000 Hz and blocks of 1024 become 24000 Hz and 512; filters and cross-fade
    // both use the reduced rate.
    float const rate = halfRate ? sampleRate * 0.5f : sampleRate;
    bufferSize = halfRate ? blockSize / 2 : blockSize;
    headShadow = ZEV::make_unique<HeadShadow>(rate, interpolate);
    crossFader.setStateRampTime(crossFadeRampLength(rate));
    // Must follow the creation of headShadow, which setAziEle dereferences.
    setAziEle(0.0f, 0.0f);
}

ApproxPanner::~ApproxPanner() = default;

int ApproxPanner::process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel)
{
    float* left = nullptr;
    float* right = nullptr;
    if (!copyInputToBothEars(in, out, numFrames, inputChannel, left, right))
        return -2;
    headShadow->process(left, right, numFrames);
    return 0;
}

void ApproxPanner::setAziEle(float azi, float ele)
{
    azimuth = azi;
    elevation = ele;
    headShadow->updateCoeffs(azi, ele);
}

void ApproxPanner::setHeadSize(float size)
{
    headShadow->setHeadSize(size);
}

} // namespace ZEV

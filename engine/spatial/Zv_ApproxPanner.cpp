#include "engine/spatial/Zv_ApproxPanner.h"

#include <cstring>

#include "engine/core/Zv_MakeUnique.h"

namespace ZEV {

ApproxPanner::ApproxPanner(float sampleRate, int blockSize, bool halfRate, bool interpolate)
{
    float const rate = halfRate ? sampleRate * 0.5f : sampleRate;
    bufferSize = halfRate ? blockSize / 2 : blockSize;
    headShadow = ZEV::make_unique<HeadShadow>(rate, interpolate);
    crossFader.setStateRampTime(crossFadeRampLength(rate));
    setAziEle(0.0f, 0.0f);
}

ApproxPanner::~ApproxPanner() = default;

int ApproxPanner::process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel)
{
    float const* x = in.channels[inputChannel];
    float* left = out.channels[0];
    float* right = out.channels[1];
    if (!x || !left || !right)
        return -2;
    size_t const bytes = sizeof(float) * static_cast<size_t>(numFrames > 0 ? numFrames : 0);
    std::memmove(left, x, bytes);
    std::memmove(right, x, bytes);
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

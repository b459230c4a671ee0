/*
 * Scales and filters the input in the left output channel, copies the result to the right one and
 * then lets the two-ear stages work on the pair. The copy has to stand between the pinna filter
 * and the head shadow, since one filter run serves both ears. The constructor needs a generated
 * table and builds every stage before setAziEle passes the first direction on.
 */
#include "engine/spatial/Zv_HrtfStandardPanner.h"

#include <cstring>

#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_MakeUnique.h"
#include "engine/spatial/Zv_SharedDataImpl.h"

namespace ZEV {

HrtfStandardPanner::HrtfStandardPanner(float sampleRate, int blockSize, SharedDataImpl* sharedData,
    bool halfRate, bool interpolate)
{
    float const rate = halfRate ? sampleRate * 0.5f : sampleRate;
    bufferSize = halfRate ? blockSize / 2 : blockSize;
    if (!sharedData)
        throw HrtfTableNotGeneratedException(21, "HrtfStandardPanner");
    HrtfTableBase const& table = halfRate ? sharedData->getStandardHrtfAtHalfSr() : sharedData->getStandardHrtf();
    if (!table.generated)
        throw HrtfTableNotGeneratedException(30, "HrtfStandardPanner");
    headShadow = ZEV::make_unique<HeadShadow>(rate, interpolate);
    itd = ZEV::make_unique<Itd>(rate, interpolate);
    pinna = ZEV::make_unique<Pinna>(table);
    crossFader.setStateRampTime(crossFadeRampLength(rate));
    // The gain follows the rate after halving: 48000 with halfRate looks up 24000 and gets
    // 1.1775901, not 1.1201513.
    rateGain = rateGainFor(rate);
    setAziEle(0.0f, 0.0f);
}

HrtfStandardPanner::~HrtfStandardPanner() = default;

float HrtfStandardPanner::rateGainFor(float rate)
{
    // The comparisons are exact, so a rate of 44101 already falls through to 1.0.
    if (rate == 44100.0f)
        return 1.2181098f;
    if (rate == 48000.0f)
        return 1.1201513f;
    if (rate == 24000.0f)
        return 1.1775901f;
    if (rate == 22050.0f)
        return 1.8067077f;
    if (rate == 11025.0f)
        return 1.5762752f;
    if (rate == 12000.0f)
        return 1.6429532f;
    return 1.0f;
}

int HrtfStandardPanner::process(AudioBufferList const& in, AudioBufferList& out, int numFrames,
    int inputChannel)
{
    float const* x = in.channels[inputChannel];
    float* left = out.channels[0];
    float* right = out.channels[1];
    if (!x || !left || !right)
        return -2;
    // The calls below take unsigned counts, where a negative numFrames would turn into a huge
    // length.
    int const n = numFrames > 0 ? numFrames : 0;
    out.dsp.multiplyScalar(x, rateGain, left, static_cast<unsigned long>(n));
    pinna->process(left, numFrames);
    // memmove also allows both output channels to share memory.
    std::memmove(right, left, sizeof(float) * static_cast<size_t>(n));
    headShadow->process(left, right, numFrames);
    itd->process(left, right, numFrames);
    return 0;
}

void HrtfStandardPanner::setAziEle(float azi, float ele)
{
    azimuth = azi;
    elevation = ele;
    headShadow->updateCoeffs(azi, ele);
    pinna->setAziEle(azi, ele);
    itd->updateCoeffs(azi, ele);
}

void HrtfStandardPanner::setHeadSize(float size)
{
    headShadow->setHeadSize(size);
    itd->setHeadSize(size);
}

} // namespace ZEV

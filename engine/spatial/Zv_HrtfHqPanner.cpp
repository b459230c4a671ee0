/*
 * Runs one input channel through a chain of stages that work in place on the two output channels:
 * first the pair goes through head shadow and delay, then each ear through its own pinna filter.
 * setAziEle writes to every stage, so the constructor must build all four before it calls it.
 */
#include "engine/spatial/Zv_HrtfHqPanner.h"

#include "engine/spatial/Zv_EarCopy.h"


#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_MakeUnique.h"
#include "engine/spatial/Zv_SharedDataImpl.h"

namespace ZEV {

HrtfHqPanner::HrtfHqPanner(float sampleRate, int blockSize, SharedDataImpl* sharedData, bool halfRate,
    bool interpolate)
{
    if (!sharedData)
        throw HrtfTableNotGeneratedException(18, "HrtfHqPanner");
    HrtfTableBase const& table = halfRate ? sharedData->getHqHrtfAtHalfSr() : sharedData->getHqHrtf();
    if (!table.generated)
        throw HrtfTableNotGeneratedException(27, "HrtfHqPanner");
    float const rate = halfRate ? sampleRate * 0.5f : sampleRate;
    bufferSize = halfRate ? blockSize / 2 : blockSize;
    headShadow = ZEV::make_unique<HeadShadow>(rate, interpolate);
    itd = ZEV::make_unique<Itd>(rate, interpolate);
    leftPinna = ZEV::make_unique<Pinna>(table);
    rightPinna = ZEV::make_unique<Pinna>(table);
    crossFader.setStateRampTime(crossFadeRampLength(rate));
    setAziEle(0.0f, 0.0f);
}

HrtfHqPanner::~HrtfHqPanner() = default;

int HrtfHqPanner::process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel)
{
    float* left = nullptr;
    float* right = nullptr;
    // On failure this returns before a stage has run, so the filters' running state is not
    // advanced.
    if (!copyInputToBothEars(in, out, numFrames, inputChannel, left, right))
        return -2;
    headShadow->process(left, right, numFrames);
    itd->process(left, right, numFrames);
    leftPinna->process(left, numFrames);
    rightPinna->process(right, numFrames);
    return 0;
}

void HrtfHqPanner::setAziEle(float azi, float ele)
{
    azimuth = azi;
    elevation = ele;
    headShadow->updateCoeffs(azi, ele);
    itd->updateCoeffs(azi, ele);
    leftPinna->setAziEle(azi, ele);
    // For azimuth 30 the left filter is set to 30 and the right one to -30, so one table serves
    // both ears.
    rightPinna->setAziEle(-azi, ele);
}

void HrtfHqPanner::setHeadSize(float size)
{
    // The pinna filters take no head size and keep their responses.
    headShadow->setHeadSize(size);
    itd->setHeadSize(size);
}

} // namespace ZEV

/*
 * Splits one input channel into outputs 0 and 1 through two gain ramps. setAziEle folds the
 * azimuth into a pan position, and calcGains sets both ramp targets from it, which later process
 * calls apply.
 */
#include "engine/spatial/Zv_StereoPanner.h"

#include <cmath>

#include "engine/core/Zv_MakeUnique.h"

namespace ZEV {

StereoPanner::StereoPanner(float sampleRate, int blockSize, bool halfRate)
{
    float const rate = halfRate ? sampleRate * 0.5f : sampleRate;
    crossFader.setStateRampTime(crossFadeRampLength(rate));
    // Integer division: 513 becomes 256, which is then the limit for numFrames.
    bufferSize = halfRate ? blockSize / 2 : blockSize;
    leftRamp = ZEV::make_unique<DSP::GainRamp>(bufferSize);
    rightRamp = ZEV::make_unique<DSP::GainRamp>(bufferSize);
}

StereoPanner::~StereoPanner() = default;

int StereoPanner::process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel)
{
    float const* source = in.channels[inputChannel];
    if (!source || !out.channels[0] || !out.channels[1])
        return -2;
    leftRamp->process(source, out.channels[0], numFrames);
    rightRamp->process(source, out.channels[1], numFrames);
    return 0;
}

float StereoPanner::panPositionOf(float a)
{
    // Mirrors the rear left onto the front: -135 gives 0.5 - 45 / 180 = 0.25, the same as -45.
    if (a > -180.0f && a < -90.0f)
        return 0.5f - (a + 180.0f) / 180.0f;
    if (a >= -90.0f && a <= 90.0f)
        return (a + 90.0f) / 180.0f;
    if (a > 90.0f && a < 180.0f)
        return (180.0f - a) / 180.0f + 0.5f;
    return 0.5f; // straight behind (and anything outside -180..180)
}

void StereoPanner::setAziEle(float azimuth, float)
{
    calcGains(panPositionOf(azimuth));
}

void StereoPanner::calcGains(float panPosition)
{
    float const halfPi = 1.5707964f;
    // The squares of the two gains add up to 1; position 0.5 gives about 0.707 for both.
    leftGain = std::sin((1.0f - panPosition) * halfPi);
    rightGain = std::sin(panPosition * halfPi);
    leftRamp->setGain(leftGain);
    rightRamp->setGain(rightGain);
}

} // namespace ZEV

#pragma once
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"

namespace ZEV {

// Loudness and true peak of an ambisonic mix together with a head-locked
// stereo stem. Getters may be called from any thread at any time.
class ZEV_EXPORT AmbiMeter {
public:
    virtual ~AmbiMeter();
    virtual int process(AudioBufferList const& in, int numFrames) = 0;
    virtual float getMomentaryLoudness() = 0;
    virtual float getShortTermLoudness() = 0;
    virtual float getIntegratedLoudness() = 0;
    virtual void resetIntegratedLoudness() = 0;
    virtual float getPeakValue() = 0;
    virtual float getAllTimePeakValue() = 0;
    virtual void resetAllTimePeakValue() = 0;
    virtual void copyInHeadlockedBuffer(AudioBufferList const& stereo, int numFrames) = 0;
};

} // namespace ZEV

#pragma once
#include <memory>
#include <string>

#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_LUFSMeter.h"
#include "engine/core/Zv_PeakMeter.h"

namespace ZEV {

// Loudness and true peak of a stereo pair: the two channels' powers are
// added, and both are gated with one common relative gate.
class StereoMeter {
public:
    StereoMeter(int sampleRate, int bufferSize, float gain, std::string const& name, bool flag);

    void process(AudioBufferList const& stereo, int numFrames);
    // Meters numFrames of silence on both channels.
    void processSilence(int numFrames);

    float getMomentaryLoudnessLinear() const;
    float getShortTermLoudnessLinear() const;
    float getAbsoluteIntegratedLoudnessLinear() const;
    float getRelativeIntegratedLoudnessLinear(float absolutePower) const;
    float getMomentaryLoudness() const;
    float getShortTermLoudness() const;
    float getIntegratedLoudness() const;
    void resetIntegratedLoudness();
    float getTruePeakValueLinear() const;
    float getTruePeakValue() const;

private:
    int sampleRate;
    int bufferSize;
    std::unique_ptr<LUFSMeter> leftLoudness;
    std::unique_ptr<LUFSMeter> rightLoudness;
    std::unique_ptr<PeakMeter> leftPeak;
    std::unique_ptr<PeakMeter> rightPeak;
    FloatBuffer silence;
};

} // namespace ZEV

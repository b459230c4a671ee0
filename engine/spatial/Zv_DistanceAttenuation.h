#pragma once
#include "engine/core/Zv_GainRamp.h"
#include "engine/spatial/Zv_AttenMode.h"
#include "engine/spatial/Zv_RolloffParams.h"

namespace ZEV {

// Turns a distance into a gain and applies it to a mono block; a new gain
// is reached by a linear ramp over one block.
class DistanceAttenuation {
public:
    // A bufferSize below 1 throws BufferSizeException.
    explicit DistanceAttenuation(int bufferSize);

    // Counts from the next calculateDistanceRolloff.
    void setRolloffParams(RolloffParams params);
    void setGain(float masterGain) { gain = masterGain; }
    // Negative and NaN become 0.
    void setCustomRolloffGain(float customGain);
    void setAttenuationMode(AttenMode mode);
    void calculateDistanceRolloff(float distance);
    float getDistanceGain() const { return distanceGain; }
    bool getIsMaxMuted() const { return isMaxMuted; }
    // out may equal in; numFrames at most bufferSize.
    void process(float const* in, float* out, int numFrames);

    float distance = 1.0f;
    float gain = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 1000.0f;
    float distanceGain = 1.0f;
    float rolloffFactor = 1.0f;
    float customRolloffGain = 1.0f;
    bool isMaxMuted = false;
    bool noAttenuation = false;
    bool useCustomGain = false;
    AttenMode attenMode = AttenMode::InverseDistance;
    DSP::GainRamp gainRamp;
};

} // namespace ZEV

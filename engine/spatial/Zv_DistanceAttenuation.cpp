/*
 * Computes a gain when the distance is set and applies it later, block by block.
 * calculateDistanceRolloff reads the stored limits and mode and leaves its result in distanceGain;
 * process takes that, the custom gain or neither, multiplies it by the master gain and hands the
 * product to gainRamp, which smooths the change.
 */
#include "engine/spatial/Zv_DistanceAttenuation.h"

#include <cmath>

namespace ZEV {

namespace {
constexpr float kTinyDistance = 1e-8f;

// Also maps NaN to the floor.
float atLeast(float value, float floor) { return value > floor ? value : floor; }
} // namespace

DistanceAttenuation::DistanceAttenuation(int bufferSize)
    : gainRamp(bufferSize)
{
}

void DistanceAttenuation::setRolloffParams(RolloffParams params)
{
    minDistance = params.minDistance;
    maxDistance = params.maxDistance;
    rolloffFactor = params.rolloffFactor;
    isMaxMuted = params.muteBeyondMax;
}

void DistanceAttenuation::setCustomRolloffGain(float customGain)
{
    customRolloffGain = customGain > 0.0f ? customGain : 0.0f;
}

void DistanceAttenuation::setAttenuationMode(AttenMode mode)
{
    attenMode = mode;
    useCustomGain = mode == AttenMode::Custom;
    noAttenuation = mode == AttenMode::None;
}

void DistanceAttenuation::calculateDistanceRolloff(float newDistance)
{
    distance = newDistance;
    // The floors keep the divisions and powers below defined. A NaN distance becomes the tiny one,
    // so it counts as inside the minimum and gives gain 1.
    float const d = atLeast(newDistance, kTinyDistance);
    float const minD = atLeast(minDistance, kTinyDistance);
    float const maxD = atLeast(maxDistance, kTinyDistance);
    float const factor = atLeast(rolloffFactor, 0.01f);

    float result = 1.0f;
    if (attenMode == AttenMode::Linear) {
        // Measured from 0, so the gain steps down to 1 - min/max at min.
        if (d <= minD)
            result = 1.0f;
        else if (d >= maxD)
            result = 0.0f;
        else
            result = 1.0f - d / maxD;
    } else if (attenMode == AttenMode::InverseDistance) {
        // Beyond the maximum the gain holds at its value there unless muted. With min 1, max 1000
        // and factor 1, distance 4 gives 0.25 and 2000 gives 0.001.
        if (d <= minD)
            result = 1.0f;
        else if (d >= maxD)
            result = isMaxMuted ? 0.0f : std::pow(minD / maxD, factor);
        else
            result = std::pow(minD / d, factor);
    }
    distanceGain = result < 1.0f ? result : 1.0f;
}

void DistanceAttenuation::process(float const* in, float* out, int numFrames)
{
    float blockGain = gain;
    if (useCustomGain)
        blockGain = gain * customRolloffGain;
    else if (!noAttenuation)
        blockGain = gain * distanceGain;
    gainRamp.setGain(blockGain);
    gainRamp.process(in, out, numFrames);
}

} // namespace ZEV

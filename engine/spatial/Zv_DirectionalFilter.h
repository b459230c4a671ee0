#pragma once
#include "engine/core/Zv_Biquad.h"
#include "engine/spatial/Zv_DirectionalFilterParams.h"

namespace ZEV {

// Makes a mono block quieter and duller the further the listener lies outside
// the source's cone: a gain with a knee beyond the cone edge and two high
// shelves whose cut deepens as the gain falls. Off until enabled.
class DirectionalFilter {
public:
    explicit DirectionalFilter(float sampleRate);

    // Marks the record for the next process unless nothing but the
    // orientation differs. Cone clamped to 0..360, level to 0..1.
    void setFilterParams(DirectionalFilterParams newParams);
    void enableFilter(bool on) { enabled = on; }
    // Gain for an angle in degrees between the facing and the listener.
    float stepDownFunctionWithKnee(float angle) const;
    // out may equal in. A disabled filter leaves the block as it is.
    void process(float const* in, float* out, int numFrames);

    float sampleRate;
    ZvVector forward { 0.0f, 0.0f, 1.0f };
    ZvVector toListener { 0.0f, 0.0f, 1.0f };
    DirectionalFilterParams params;
    Biquad shelf;
    Biquad upperShelf;
    bool paramsChanged = true;
    bool enabled = false;
    float targetGain = 1.0f;
    float previousGain = 1.0f;
    float level = 1.0f;
    float frequencyScale = 1.0f;
    float shelfFrequency = 2000.0f;
    float halfConeAngle = 75.0f;

private:
    void updateGainAndShelves();
};

} // namespace ZEV

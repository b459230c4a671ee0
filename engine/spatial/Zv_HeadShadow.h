#pragma once
#include "engine/spatial/Zv_EarFilterPair.h"

namespace ZEV {

// Shadow of a spherical head: one first-order shelf per ear with unit gain at
// 0 Hz and a high-frequency gain that falls from 2.0 (source facing the ear)
// to 0.1 (source on the far side). Channel 0 is the left ear (facing azimuth
// -90), channel 1 the right ear; the right ear uses the left-ear formula at
// the negated azimuth.
class HeadShadow : public EarFilterPair {
public:
    // A rate not above 0 throws SampleRateException.
    HeadShadow(float sampleRate, bool interpolate);
    ~HeadShadow();
    HeadShadow(HeadShadow const&) = delete;
    HeadShadow& operator=(HeadShadow const&) = delete;

    // Degrees; the elevation is stored but does not shape the shelf.
    void updateCoeffs(float azimuth, float elevation);
    // One ear's coefficients (the left-ear formula) for the azimuth.
    void calcCoeffs(float azimuth, float elevation, float& a0, float& a1, float& b0, float& b1);
    void setHeadSize(float) {}

    // Corner of the shelf in rad/s: speed of sound over the head radius (340 / 0.08).
    static constexpr float w0_ = 4250.0f;

    float samplePeriod;
    float leftCoeffs[4];  // a0, a1, b0, b1
    float rightCoeffs[4]; // a0, a1, b0, b1
    float azimuth = 0.0f;
    float elevation = 0.0f;
};

} // namespace ZEV

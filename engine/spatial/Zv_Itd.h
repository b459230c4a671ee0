#pragma once
#include "engine/spatial/Zv_EarFilterPair.h"

namespace ZEV {

// Interaural time difference of a spherical head: one first-order all-pass
// per ear whose delay at low frequencies is the extra path around the head to
// that ear, in samples. Channel 0 is the left ear (facing azimuth -90),
// channel 1 the right ear, which uses the left-ear formula at the negated
// azimuth. The delay shrinks toward 0 as the source rises or sinks.
class Itd : public EarFilterPair {
public:
    // A rate not above 0 throws SampleRateException.
    Itd(float sampleRate, bool interpolate);
    ~Itd();
    Itd(Itd const&) = delete;
    Itd& operator=(Itd const&) = delete;

    // Degrees.
    void updateCoeffs(float azimuth, float elevation);
    // One ear's coefficients (the left-ear formula) for the direction.
    void calcCoeffs(float azimuth, float elevation, float& a0, float& a1, float& b0, float& b1);
    void setHeadSize(float) {}

    // Delay of the left ear in samples (never negative).
    static float earDelay(float azimuth, float elevation, float sampleRate);

    // Speed of sound over the head radius (340 / 0.08), rad/s.
    static constexpr float w0_ = 4250.0f;

    float sampleRate;
    float leftCoeffs[4];  // a0, a1, b0, b1
    float rightCoeffs[4]; // a0, a1, b0, b1
    float azimuth = 0.0f;
    float elevation = 0.0f;
};

} // namespace ZEV

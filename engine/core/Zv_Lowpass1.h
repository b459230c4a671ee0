#pragma once

namespace ZEV {
namespace DSP {

// First-order low-pass in zero-delay-feedback form. The base cutoff is fixed
// at construction; a cut amount in [0, 1) opens it geometrically towards 0.99
// of half the sample rate, and the coefficient glides to each new setting.
class Lowpass1 {
public:
    // sampleRate not above 0 throws SampleRateException; the cutoff is
    // clamped to 5e-5 .. 0.495 of the sample rate.
    Lowpass1(float sampleRate, float cutoff);

    // In place. glide is the coefficient's step per sample as a fraction of
    // the way to its target (callers pass 1 / numFrames). A cut of 1 or more
    // leaves the block and the filter untouched.
    void process(float* buffer, int numFrames, float glide, float cut);

    float state = 0.0f;
    float coeff = 0.0f; // the filter gain is coeff²
    float baseGain;     // sqrt(2 · cutoff / sampleRate)
    float cutScale;     // ln(sqrt(0.99)) − ln(baseGain)
    int noiseIndex = 0; // even index of the next pair of offsets
    float noise[16];    // anti-denormal offsets
};

} // namespace DSP
} // namespace ZEV

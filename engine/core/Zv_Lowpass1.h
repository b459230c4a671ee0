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
    // leaves the block and the filter untouched. A NaN in the state restarts
    // it at 0; so does an infinity, one sample later or at the block's end.
    void process(float* buffer, int numFrames, float glide, float cut);

    float state = 0.0f;
    float coeff = 0.0f; // the filter gain is coeff²
    float baseGain;     // sqrt(2 · cutoff / sampleRate)
    float cutScale;     // ln(sqrt(0.99)) − ln(baseGain)
    int noiseIndex = 0; // even index of the next pair of offsets
    float noise[16];    // anti-denormal offsets

    // The block's setup of process: false for a cut that leaves the block
    // as it is, else the coefficient's step and the block's two offsets.
    bool beginBlock(float cut, float glide, float& step, float& e0, float& e1);
};

// Runs count filters (at most kLowpassGroupSize), each over its own block of
// numFrames, exactly as count calls of process would; where the processor
// passes the feature test the filters share one vector pass.
constexpr int kLowpassGroupSize = 8;
void processLowpassGroup(Lowpass1* const* filters, float* const* buffers, int count, int numFrames, float glide,
                         float const* cuts);
// The same on a fixed path: 8 (vector lanes, needs the feature test) or 1 (one filter after another).
void processLowpassGroupWidth(int width, Lowpass1* const* filters, float* const* buffers, int count, int numFrames,
                              float glide, float const* cuts);

} // namespace DSP
} // namespace ZEV

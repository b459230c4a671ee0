#pragma once

namespace ZEV {
namespace DSP {

// First-order recursive section y = b0·w + b1·s, w = x − a1·s (s: last w)
// whose coefficients glide linearly to each new setting. a0 is kept and
// glided with the others but the recursion assumes it is 1.
//
// A segment glides all four coefficients from the end of the previous one to
// the latest setCoeffs values over rampLength + 1 steps; a new segment starts
// right after. One step is one sample for the first numFrames mod 4 samples
// of a block and one group of four samples after that.
class SmoothIIR {
public:
    struct CoeffRamp {
        float start = 0.0f;
        float end = 0.0f;
        float target = 0.0f;
        float value = 0.0f;
        float increment = 0.0f;
    };

    // Every segment lasts rampLength samples (at least two steps).
    explicit SmoothIIR(int rampLength);
    // Segments last shortRamp, or longRamp when b0 jumps by more than
    // threshold (never for the first segment).
    SmoothIIR(int shortRamp, int longRamp, float threshold);

    // Takes effect when the next segment starts.
    void setCoeffs(float a0, float a1, float b0, float b1);
    // Filters in place while the coefficients glide.
    void process(float* buffer, int numFrames);
    // Filters in place with the latest setCoeffs values; the glide is untouched.
    void processNoInterp(float* buffer, int numFrames);

    CoeffRamp a0Ramp, a1Ramp, b0Ramp, b1Ramp;
    float rampStep = 0.0f;
    float jumpThreshold = 0.0f;
    float state = 0.0f;
    int rampLength = 1;
    int shortRampLength = 0;
    int longRampLength = 0;
    int stepsLeft = -1; // -1: no segment started yet
    bool adaptiveRamp = false;
    bool firstSegment = true;

private:
    void startSegment();
    void step();
};

} // namespace DSP
} // namespace ZEV

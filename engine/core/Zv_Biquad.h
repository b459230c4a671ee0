#pragma once

namespace ZEV {

// Second-order recursive filter (direct form I) for one mono signal, designed
// from frequency, Q and gain with one of the Audio EQ Cookbook designs, or
// given its coefficients directly. A coefficient set whose poles are not
// strictly inside the unit circle is refused and the previous set stays.
class Biquad {
public:
    enum class BiquadType : int {
        LowPass = 0,
        HighPass = 1,
        BandPass = 2,
        LowShelf = 3,
        HighShelf = 4,
        PeakingEQ = 5,
        Notch = 6,
        AllPass = 7,
        None = 8, // coefficients only through setCoeffs; so is any other value
    };

    Biquad(float sampleRate, BiquadType type);
    Biquad(float a0, float a1, float a2, float b0, float b1, float b2);

    // New rate and design; coefficients back to silence, states cleared.
    void reset(float sampleRate, BiquadType type);
    // Stores the set when stable; states are kept either way.
    bool setCoeffs(float a0, float a1, float a2, float b0, float b1, float b2);

    // Designs; gain (dB) is used by the shelves and the peaking filter only.
    // Each returns whether the design was stable and stored.
    bool lowPass(float frequency, float q, float gain);
    bool highPass(float frequency, float q, float gain);
    bool bandPass(float frequency, float q, float gain);
    bool notch(float frequency, float q, float gain);
    bool allPass(float frequency, float q, float gain);
    bool lowShelf(float frequency, float q, float gain);
    bool highShelf(float frequency, float q, float gain);
    bool peakingEQ(float frequency, float q, float gain);

    // Redesigns with the type's design unless the parameters equal the last
    // stored ones. Parameters are remembered only once their design is stored,
    // so a refused call is tried again when repeated.
    bool setFilterParams(float frequency, float q, float gain);

    // Both roots of z² + a1·z + a2 strictly inside the unit circle.
    static bool isFilterStable(float a1, float a2);

    // in and out may be the same block. A block that leaves a NaN or an
    // infinity in the states sets all four to 0; the coefficients stay.
    void process(float const* in, float* out, int numFrames);

    float getA0() const { return a0; }
    float getA1() const { return a1; }
    float getA2() const { return a2; }
    float getB0() const { return b0; }
    float getB1() const { return b1; }
    float getB2() const { return b2; }

    float x1 = 0.0f, x2 = 0.0f; // last and second-last input
    float y1 = 0.0f, y2 = 0.0f; // last and second-last output
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float sampleRate = 0.0f;
    float frequency = 0.0f, q = 0.0f, gain = 0.0f;

    using Design = bool (Biquad::*)(float, float, float);
    Design design = nullptr;

private:
    static Design designFor(BiquadType type);
    // Normalises by a0 and stores the set when stable.
    bool storeNormalised(float a0, float a1, float a2, float b0, float b1, float b2);

    struct Prewarp {
        float s, c, alpha;
    };
    Prewarp prewarp(float frequency, float q) const;
};

} // namespace ZEV

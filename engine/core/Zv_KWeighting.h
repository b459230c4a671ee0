#pragma once

namespace ZEV {

// Coefficients of one second-order section, a0 = 1.
struct BiquadCoefficients {
    float a1, a2, b0, b1, b2;
};

// The two K-weighting stages of loudness measurement for any sample rate,
// by the bilinear transform of the analogue filters behind the published
// 48 kHz coefficients: a high shelf (about +4 dB above 1.68 kHz) and a
// high-pass near 38 Hz. At 48 kHz they give the published values.
BiquadCoefficients kWeightingShelf(double sampleRate);
BiquadCoefficients kWeightingHighPass(double sampleRate);

} // namespace ZEV

#pragma once

// Building blocks shared by the two HRTF table generators: the structural
// outer-ear model (five delayed echoes) and an FIR stage that computes only
// the outputs a generator keeps.
namespace ZEV {
namespace Internal {

// A rear azimuth mirrored to the front: the result lies in -90..90 degrees.
float foldAzimuth(float azimuth);

// Length a buffer needs so that every echo of writePinnaEchoes lands inside
// it, for rate factor f = sampleRate / 44100.
int pinnaEchoSpan(float f);

// h[0 .. size) := 1 at tap 0 plus five pinna echoes whose delays follow the
// elevation and the spread azimuth (degrees) at rate factor f. Each echo is
// split linearly between taps k - 1 and k, k = floor(delay) (k := 0 for a
// negative delay). size is at least pinnaEchoSpan(f).
void writePinnaEchoes(float* h, int size, float spreadAzimuth, float elevation, float f);

// y[i * outStride] = sum over k of taps[k] * x[first + inStride * i - k] for
// i in 0 .. count - 1, with x zero outside 0 .. xSize - 1. Every output adds
// its products in tap order starting from 0, the order of a block FIR, so the
// kept outputs equal those of filtering the whole buffer and picking them.
void firOutputs(float const* taps, int numTaps, float const* x, int xSize, int first, int inStride, int count,
    float* y, int outStride);

// Taps phase, phase + step, phase + 2 step ... of taps[0 .. numTaps) into
// out; returns their count. A filter running on a signal with step - 1 zeros
// between its samples only ever meets one such phase per output.
int polyphaseTaps(float const* taps, int numTaps, int phase, int step, float* out);

} // namespace Internal
} // namespace ZEV

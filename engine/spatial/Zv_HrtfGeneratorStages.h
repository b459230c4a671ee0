#pragma once
#include <vector>

// Building blocks shared by the two HRTF table generators: the structural
// outer-ear model (five delayed echoes) and an FIR stage that computes only
// the outputs a generator keeps.
namespace ZEV {
namespace Internal {

// Working buffers of the generators, kept per thread between calls so that
// the 16380 directions of a table reuse the same memory.
class GeneratorWorkspace {
public:
    static GeneratorWorkspace& forThisThread();
    // At least size floats, contents left from earlier use; slot 0 .. 4.
    float* buffer(int slot, int size);

private:
    std::vector<float> buffers[5];
};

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

// y[i] = sum over k of taps[k] * x[first + i - k] for i in 0 .. count - 1,
// with x zero outside 0 .. xSize - 1: the outputs first .. first + count - 1
// of a block FIR over x. Every output adds its products in tap order from 0,
// as a block FIR does, so the values are the same; zero inputs are skipped.
void firOutputs(float const* taps, int numTaps, float const* x, int xSize, int first, int count, float* y);

// y[i] = sum over k of taps[k] * x[first + factor i - k] for i in 0 .. count - 1:
// the outputs a decimation by factor (1 .. 8) keeps, in the same order of
// addition. scratch holds xSize floats.
void decimatedFirOutputs(float const* taps, int numTaps, float const* x, int xSize, int first, int factor, int count,
    float* y, float* scratch);

// Taps phase, phase + step, phase + 2 step ... of taps[0 .. numTaps) into
// out; returns their count. A filter running on a signal with step - 1 zeros
// between its samples only ever meets one such phase per output.
int polyphaseTaps(float const* taps, int numTaps, int phase, int step, float* out);

} // namespace Internal
} // namespace ZEV

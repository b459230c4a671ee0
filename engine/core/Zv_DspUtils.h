#pragma once
#include "engine/core/Zv_Types.h"

// Free functions shared by the engine's processing and geometry code:
// interleaving, small row-major matrix arithmetic and a few generators.
namespace ZEV {
namespace DSP {

// Channel moves. N is the channel count of the interleaved side.
void deinterleave(float const* in, float* left, float* right, unsigned int numFrames);
void interleave(float const* left, float const* right, float* out, unsigned int numFrames);
void deve(float* out, float const* in, int numFrames, int numChannels, int channel);
void ieve(float* out, float const* in, int numFrames, int numChannels, int channel);
void ieveAdd(float* out, float const* in, int numFrames, int numChannels, int channel);
void ieveStereoToN(float* out, float* in, int numFrames, int numChannels);
// Accumulates (note: the reverse naming of ieve/ieveAdd).
void ieve2ieve(float* out, float const* in, int inLength, int inChannels, int inChannel, int outChannels, int outChannel);
// Overwrites.
void ieve2ieveAdd(float* out, float const* in, int inLength, int inChannels, int inChannel, int outChannels, int outChannel);

// Row-major matrices: element (r, c) of a C-column matrix is at r*C + c.
void mident(float* m, int n);
void mmulv(float* out, float* m, float* v, int rows, int cols);
void mmulv(ZvVector& out, float* m, ZvVector const& v, int rows, int cols);
// In place; allocates a temporary unless the matrix is square.
void mxpose(float* m, int rows, int cols);
// out (rowsA x colsB) = a (rowsA x colsA) * b (colsA x colsB); out must not alias.
void matmul(float* out, float* a, float* b, int rowsA, int colsA, int colsB);

// n values in [-1, 1) from the process-wide multiplicative congruential seed.
void uniformNoise(float* out, int n);
void generateAntiDenormalTable(float* table, int n);
void complexConjugate(float* data, int count);
// e^x from a cubic for e^(x/32), squared five times.
float quadExponential(float x);
// a becomes a linear fade from a to b over n samples.
void linearCrossfade(float* a, float* b, int n);

} // namespace DSP
} // namespace ZEV

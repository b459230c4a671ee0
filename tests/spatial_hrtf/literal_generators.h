#pragma once
// The two HRTF generators written out step by step as whole-buffer stages:
// every filter is a fresh ZEV::SIMD::Fir run over the full stage length,
// zero-stuffing and decimation use ieve and deve, and the working buffers
// have fixed lengths large enough for the rate. A second computation, by a
// different route, of what the table classes produce.
#include <vector>

namespace ZEVTest {

std::vector<float> literalStandardResponse(float azimuth, float elevation, float sampleRate, int numTaps);
std::vector<float> literalHqResponse(float azimuth, float elevation, float sampleRate, int numTaps);

// Pinna echoes, placed as the model describes, for the c and psi given.
std::vector<float> literalEchoes(int size, float c, float psi, float f);

} // namespace ZEVTest

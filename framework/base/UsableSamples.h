#pragma once

namespace ZEV {

// Magnitudes from here up are no signal (+192 dBFS): NaN and the infinities
// are above it, and a sample below it squared and summed stays finite.
constexpr float kUnusableSampleMagnitude = 4294967296.0f; // 2^32

// Replaces every NaN, infinite or unusably large sample of the channels
// with 0, so that no filter or delay line downstream ever holds one.
// Reads each channel once and writes only to a channel that has one.
void silenceUnusableSamples(float* const* channels, int numChannels, int numSamples);

} // namespace ZEV

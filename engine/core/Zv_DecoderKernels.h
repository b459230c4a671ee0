#pragma once

namespace ZEV {
namespace DSP {

// Kernels of a decoding matrix row: one output channel accumulates a weighted
// sum of several input channels. Every sample is summed in the same order
// (output, then input 0, 1, ...), with products and sums rounded separately,
// so the 8-wide, 4-wide and scalar paths give identical results.
struct DecoderKernels {
    // out[i] += Σ_h in[h][i] · gains[h]
    void (*mixRow)(float* out, float const* const* in, float const* gains, int numInputs, int numFrames);
    // out[i] += Σ_h in[h][i] · (from[h] + i · step[h])
    void (*mixRowRamp)(float* out, float const* const* in, float const* from, float const* step, int numInputs,
        int numFrames);
};

// 8-wide when the processor passes the engine's feature test, else 4-wide.
DecoderKernels const& decoderKernels();
DecoderKernels const& narrowDecoderKernels();
// Only on processors that pass the feature test.
DecoderKernels const& wideDecoderKernels();

} // namespace DSP
} // namespace ZEV

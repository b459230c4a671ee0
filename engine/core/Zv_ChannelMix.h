#pragma once
#include "engine/core/Zv_VmDSP.h"

// Block loops shared by the matrix mixers (sparse matrix, focus,
// transformation): one input channel scaled by a fixed or a ramped gain,
// written or added into one output channel. Fixed gains run on the kernels
// of the given table; buffers need no alignment and must not overlap.
namespace ZEV {
namespace Internal {

void clearChannel(float* out, int numFrames);
// out[i] = gain * in[i]
void scaleChannel(VmDSP const& dsp, float* out, float const* in, float gain, int numFrames);
// out[i] += gain * in[i]
void scaleAddChannel(VmDSP const& dsp, float* out, float const* in, float gain, int numFrames);

// The gain of sample i is start + i * step, built by repeated addition: eight
// lanes start at start, start + step, ... and each advances by 8 * step per
// group of eight samples; the last group of fewer than eight continues from
// the lanes. A step of 0 gives exactly the fixed-gain results.
void rampChannel(VmDSP const& dsp, float* out, float const* in, float start, float step, int numFrames);
void rampAddChannel(VmDSP const& dsp, float* out, float const* in, float start, float step, int numFrames);

} // namespace Internal
} // namespace ZEV

#pragma once

namespace ZEV {
namespace Encode {

// Kernels of the ambisonic encoder. Channel c's gain at frame i is
// g[c] + float(i) * d[c], one product and one sum, so every width (and the
// planar and interleaved forms) rounds each sample the same way; a held
// gain (d = 0) is used as it is. The 8-wide
// forms are chosen at run time when the processor passes the feature test.

// out[c][i] = in[i] * gain(c, i) for c < numChannels, i < numFrames.
void writePlanar(float const* in, float* const* out, int numChannels, int numFrames, float const* g, float const* d);
// out[c][i] += in[i] * gain(c, i).
void addPlanar(float const* in, float* const* out, int numChannels, int numFrames, float const* g, float const* d);
// out[i * stride + c] += in[i] * gain(c, i) for c < numChannels <= stride.
void addInterleaved(float const* in, float* out, int stride, int numChannels, int numFrames, float const* g,
                    float const* d);
// out[i * stride + c] += planar[c][i] for c < numChannels <= stride.
void addPlanarToInterleaved(float const* const* planar, float* out, int stride, int numChannels, int numFrames);

// The same with the width fixed: 8 requires the feature test to pass.
void writePlanarWidth(int width, float const* in, float* const* out, int numChannels, int numFrames, float const* g,
                      float const* d);
void addInterleavedWidth(int width, float const* in, float* out, int stride, int numChannels, int numFrames,
                         float const* g, float const* d);

} // namespace Encode
} // namespace ZEV

#include "engine/core/Zv_ChannelMix.h"

#include <cstring>

namespace ZEV {
namespace Internal {

namespace {

// Four floats in one vector register (SSE on x86-64); the compiler's vector
// extension keeps this portable. Loads and stores are unaligned.
typedef float Vec4 __attribute__((vector_size(16)));

inline Vec4 load(float const* p)
{
    Vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Vec4 v) { std::memcpy(p, &v, sizeof v); }

inline Vec4 splat(float x) { return Vec4 { x, x, x, x }; }

// Gains in eight lanes: lane j starts at start + j·step (by repeated
// addition) and advances by 8·step per group of eight samples; the last
// samples continue from the lanes.
template <bool Accumulate> void ramp(float* out, float const* in, float start, float step, int numFrames)
{
    float lanes[8];
    lanes[0] = start;
    for (int j = 1; j < 8; ++j)
        lanes[j] = lanes[j - 1] + step;
    Vec4 g0 = load(lanes), g1 = load(lanes + 4);
    Vec4 const stride = splat(step * 8.0f);
    int i = 0;
    for (; i + 8 <= numFrames; i += 8) {
        Vec4 a = g0 * load(in + i), b = g1 * load(in + i + 4);
        if (Accumulate) {
            a += load(out + i);
            b += load(out + i + 4);
        }
        store(out + i, a);
        store(out + i + 4, b);
        g0 += stride;
        g1 += stride;
    }
    store(lanes, g0);
    store(lanes + 4, g1);
    for (int j = 0; i < numFrames; ++i, ++j)
        out[i] = Accumulate ? out[i] + lanes[j] * in[i] : lanes[j] * in[i];
}

} // namespace

void clearChannel(float* out, int numFrames)
{
    if (numFrames > 0)
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(numFrames));
}

void scaleChannel(VmDSP const& dsp, float* out, float const* in, float gain, int numFrames)
{
    if (numFrames > 0)
        dsp.multiplyScalar(in, gain, out, static_cast<unsigned long>(numFrames));
}

void scaleAddChannel(VmDSP const& dsp, float* out, float const* in, float gain, int numFrames)
{
    if (numFrames > 0)
        dsp.multiplyInputAndAdd(in, gain, out, out, static_cast<unsigned long>(numFrames));
}

void rampChannel(VmDSP const& dsp, float* out, float const* in, float start, float step, int numFrames)
{
    if (step == 0.0f)
        scaleChannel(dsp, out, in, start, numFrames);
    else
        ramp<false>(out, in, start, step, numFrames);
}

void rampAddChannel(VmDSP const& dsp, float* out, float const* in, float start, float step, int numFrames)
{
    if (step == 0.0f)
        scaleAddChannel(dsp, out, in, start, numFrames);
    else
        ramp<true>(out, in, start, step, numFrames);
}

} // namespace Internal
} // namespace ZEV

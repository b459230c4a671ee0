#include "engine/core/Zv_ChannelMix.h"

namespace ZEV {
namespace Internal {

namespace {
constexpr int kLanes = 8;

// Writes (or adds) g(i) * in[i]; the plain loops vectorise by four.
template <bool Accumulate>
void ramp(float* __restrict out, float const* __restrict in, float start, float step, int numFrames)
{
    float gain[kLanes];
    gain[0] = start;
    for (int j = 1; j < kLanes; ++j)
        gain[j] = gain[j - 1] + step;
    float const stride = step * float(kLanes);
    int i = 0;
    for (; i + kLanes <= numFrames; i += kLanes) {
        for (int j = 0; j < kLanes; ++j) {
            float const v = gain[j] * in[i + j];
            out[i + j] = Accumulate ? out[i + j] + v : v;
        }
        for (int j = 0; j < kLanes; ++j)
            gain[j] += stride;
    }
    for (int j = 0; i < numFrames; ++i, ++j) {
        float const v = gain[j] * in[i];
        out[i] = Accumulate ? out[i] + v : v;
    }
}
} // namespace

void clearChannel(float* out, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        out[i] = 0.0f;
}

void scaleChannel(float* __restrict out, float const* __restrict in, float gain, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        out[i] = gain * in[i];
}

void scaleAddChannel(float* __restrict out, float const* __restrict in, float gain, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        out[i] += gain * in[i];
}

void rampChannel(float* out, float const* in, float start, float step, int numFrames)
{
    if (step == 0.0f)
        scaleChannel(out, in, start, numFrames);
    else
        ramp<false>(out, in, start, step, numFrames);
}

void rampAddChannel(float* out, float const* in, float start, float step, int numFrames)
{
    if (step == 0.0f)
        scaleAddChannel(out, in, start, numFrames);
    else
        ramp<true>(out, in, start, step, numFrames);
}

} // namespace Internal
} // namespace ZEV

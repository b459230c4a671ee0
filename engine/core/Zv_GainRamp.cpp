/*
 * Scales a mono block by a gain; when the gain has changed, renders the block at both gains and
 * crossfades from the old version to the new.
 */
#include "engine/core/Zv_GainRamp.h"

#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_Exceptions.h"

#include <xmmintrin.h>

namespace ZEV {
namespace DSP {

namespace {
void scale(float const* in, float g, float* out, int n)
{
    __m128 const g4 = _mm_set1_ps(g);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(in + i), g4));
    for (; i < n; ++i)
        out[i] = in[i] * g;
}
} // namespace

GainRamp::GainRamp(int bufferSize)
    : scratch(bufferSize)
{
    if (bufferSize < 1)
        throw BufferSizeException(607, "GainRamp");
}

void GainRamp::process(float const* in, float* out, int numFrames)
{
    // Consuming the change on an empty block would skip its fade.
    if (numFrames <= 0)
        return;
    // A change from 1 to 0.5 fades this block with the pair (1, 0.5); the next block gets (0.5,
    // 0.5) and is only scaled.
    previousGain = currentGain;
    currentGain = gain;
    processGains(previousGain, currentGain, in, out, numFrames);
}

void GainRamp::processGains(float startGain, float endGain, float const* in, float* out, int numFrames)
{
    if (endGain == startGain) {
        scale(in, endGain, out, numFrames);
        return;
    }
    // scratch first: out may be in.
    scale(in, endGain, scratch.get(), numFrames);
    scale(in, startGain, out, numFrames);
    // out holds the old gain and scratch the new one, so out is both a source and the destination.
    linearCrossfade(out, scratch.get(), numFrames);
}

} // namespace DSP
} // namespace ZEV

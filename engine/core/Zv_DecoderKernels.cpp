/*
 * Adds weighted sums of input channels onto an output block, with gains that are either constant
 * or ramp linearly over the block. A caller takes a kernel table from one of the three getters and
 * calls through its pointers. Those lead to a grouping wrapper, which passes the inputs on a few
 * at a time to a block kernel. The block kernel works in vector steps and leaves the remaining
 * frames to a scalar tail. No state survives a call except the constant tables, and the output
 * buffer itself carries the running sum from one group to the next.
 */
#include "engine/core/Zv_DecoderKernels.h"

#include <algorithm>
#include <immintrin.h>

#include "engine/core/Zv_CpuFeatures.h"

// Only "avx2" (not "fma"): products and sums must not be fused.
#define ZEV_AVX_KERNEL __attribute__((target("avx2")))

namespace ZEV {
namespace DSP {

namespace {

// Inputs summed per pass over the block: more would make the concurrent input
// streams collide in the data cache when channels lie 4 KiB multiples apart.
constexpr int kGroup = 8;

// Takes absolute frame indices, so a block kernel passes the position where its vector loops
// stopped; from == to does nothing.
void mixTail(float* out, float const* const* in, float const* gains, int numInputs, int from, int to)
{
    for (int i = from; i < to; ++i) {
        float acc = out[i];
        for (int h = 0; h < numInputs; ++h)
            acc += in[h][i] * gains[h];
        out[i] = acc;
    }
}

// The gain is computed afresh from the frame index instead of adding step repeatedly. That matches
// the arithmetic of the vector lanes and avoids accumulated rounding.
void mixRampTail(float* out, float const* const* in, float const* start, float const* step, int numInputs, int from, int to)
{
    for (int i = from; i < to; ++i) {
        float acc = out[i];
        for (int h = 0; h < numInputs; ++h)
            acc += in[h][i] * (start[h] + float(i) * step[h]);
        out[i] = acc;
    }
}

// ---- 8-wide: 32 samples per pass in four accumulators, then 8 at a time.

ZEV_AVX_KERNEL void mixRow8Block(float* out, float const* const* in, float const* gains, int numInputs, int numFrames)
{
    int i = 0;
    // With 45 frames this loop covers 0..31, the next one 32..39, and the tail 40..44.
    for (; i + 32 <= numFrames; i += 32) {
        // The accumulators start from out, not from zero, so the additions run in the scalar
        // order. Loads and stores are the unaligned kind, so the buffers need no particular
        // alignment.
        __m256 a0 = _mm256_loadu_ps(out + i), a1 = _mm256_loadu_ps(out + i + 8);
        __m256 a2 = _mm256_loadu_ps(out + i + 16), a3 = _mm256_loadu_ps(out + i + 24);
        for (int h = 0; h < numInputs; ++h) {
            __m256 const g = _mm256_broadcast_ss(gains + h);
            float const* x = in[h] + i;
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(x), g));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(x + 8), g));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(x + 16), g));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(x + 24), g));
        }
        _mm256_storeu_ps(out + i, a0);
        _mm256_storeu_ps(out + i + 8, a1);
        _mm256_storeu_ps(out + i + 16, a2);
        _mm256_storeu_ps(out + i + 24, a3);
    }
    for (; i + 8 <= numFrames; i += 8) {
        __m256 a = _mm256_loadu_ps(out + i);
        for (int h = 0; h < numInputs; ++h)
            a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_loadu_ps(in[h] + i), _mm256_broadcast_ss(gains + h)));
        _mm256_storeu_ps(out + i, a);
    }
    mixTail(out, in, gains, numInputs, i, numFrames);
}

ZEV_AVX_KERNEL void mixRowRamp8Block(float* out, float const* const* in, float const* start, float const* step, int numInputs,
    int numFrames)
{
    __m256 const lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    int i = 0;
    for (; i + 8 <= numFrames; i += 8) {
        // Frame numbers of the eight lanes: i = 16 gives 16..23, the values float(i) takes in the
        // scalar tail.
        __m256 const index = _mm256_add_ps(_mm256_set1_ps(float(i)), lane);
        __m256 a = _mm256_loadu_ps(out + i);
        for (int h = 0; h < numInputs; ++h) {
            // Multiply first, then add, as in mixRampTail; regrouping the terms could change the
            // rounding and make the tail differ from the lanes.
            __m256 const g = _mm256_add_ps(_mm256_broadcast_ss(start + h), _mm256_mul_ps(index, _mm256_broadcast_ss(step + h)));
            a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_loadu_ps(in[h] + i), g));
        }
        _mm256_storeu_ps(out + i, a);
    }
    mixRampTail(out, in, start, step, numInputs, i, numFrames);
}

// ---- 4-wide: 16 samples per pass in four accumulators, then 4 at a time.

void mixRow4Block(float* out, float const* const* in, float const* gains, int numInputs, int numFrames)
{
    int i = 0;
    // With 23 frames this loop covers 0..15, the next one 16..19, and the tail 20..22.
    for (; i + 16 <= numFrames; i += 16) {
        __m128 a0 = _mm_loadu_ps(out + i), a1 = _mm_loadu_ps(out + i + 4);
        __m128 a2 = _mm_loadu_ps(out + i + 8), a3 = _mm_loadu_ps(out + i + 12);
        for (int h = 0; h < numInputs; ++h) {
            __m128 const g = _mm_set1_ps(gains[h]);
            float const* x = in[h] + i;
            a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(x), g));
            a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(x + 4), g));
            a2 = _mm_add_ps(a2, _mm_mul_ps(_mm_loadu_ps(x + 8), g));
            a3 = _mm_add_ps(a3, _mm_mul_ps(_mm_loadu_ps(x + 12), g));
        }
        _mm_storeu_ps(out + i, a0);
        _mm_storeu_ps(out + i + 4, a1);
        _mm_storeu_ps(out + i + 8, a2);
        _mm_storeu_ps(out + i + 12, a3);
    }
    for (; i + 4 <= numFrames; i += 4) {
        __m128 a = _mm_loadu_ps(out + i);
        for (int h = 0; h < numInputs; ++h)
            a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(in[h] + i), _mm_set1_ps(gains[h])));
        _mm_storeu_ps(out + i, a);
    }
    mixTail(out, in, gains, numInputs, i, numFrames);
}

void mixRowRamp4Block(float* out, float const* const* in, float const* start, float const* step, int numInputs, int numFrames)
{
    __m128 const lane = _mm_setr_ps(0, 1, 2, 3);
    int i = 0;
    for (; i + 4 <= numFrames; i += 4) {
        // Same scheme as the 8-wide ramp with four lanes: i = 8 gives 8..11.
        __m128 const index = _mm_add_ps(_mm_set1_ps(float(i)), lane);
        __m128 a = _mm_loadu_ps(out + i);
        for (int h = 0; h < numInputs; ++h) {
            __m128 const g = _mm_add_ps(_mm_set1_ps(start[h]), _mm_mul_ps(index, _mm_set1_ps(step[h])));
            a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(in[h] + i), g));
        }
        _mm_storeu_ps(out + i, a);
    }
    mixRampTail(out, in, start, step, numInputs, i, numFrames);
}

using MixBlock = void (*)(float*, float const* const*, float const*, int, int);
using RampBlock = void (*)(float*, float const* const*, float const*, float const*, int, int);

// The inputs in groups of kGroup; the output carries the partial sums, so the
// order of the additions is the same as in one pass.
template <MixBlock block>
void mixGrouped(float* out, float const* const* in, float const* gains, int numInputs, int numFrames)
{
    // 19 inputs run as groups of 8, 8 and 3; zero inputs leave out untouched. From the second
    // group on, out already holds partial sums, so out must not also be one of the inputs.
    for (int h = 0; h < numInputs; h += kGroup)
        block(out, in + h, gains + h, std::min(kGroup, numInputs - h), numFrames);
}

template <RampBlock block>
void mixRampGrouped(float* out, float const* const* in, float const* start, float const* step, int numInputs, int numFrames)
{
    // start and step advance with the inputs, while each group begins again at frame 0, so a gain
    // depends on its frame and not on its group.
    for (int h = 0; h < numInputs; h += kGroup)
        block(out, in + h, start + h, step + h, std::min(kGroup, numInputs - h), numFrames);
}

} // namespace

// The table is a function-local static: it is built once, and the returned reference stays valid
// for later calls.
DecoderKernels const& narrowDecoderKernels()
{
    static DecoderKernels const kernels { mixGrouped<mixRow4Block>, mixRampGrouped<mixRowRamp4Block> };
    return kernels;
}

DecoderKernels const& wideDecoderKernels()
{
    // Fetching this table runs no AVX2 code; the processor requirement applies once one of its
    // kernels is called.
    static DecoderKernels const kernels { mixGrouped<mixRow8Block>, mixRampGrouped<mixRowRamp8Block> };
    return kernels;
}

DecoderKernels const& decoderKernels()
{
    // Both tables produce the same samples, so this choice affects speed and not the sound.
    return CPU::can_use_intel_core_4th_gen_features() ? wideDecoderKernels() : narrowDecoderKernels();
}

} // namespace DSP
} // namespace ZEV

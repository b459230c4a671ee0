/*
 * Multiplies a mono block by a linearly moving gain per channel and writes or adds the products to
 * planar or interleaved output. The public gain functions pick an 8-wide or 4-wide kernel, by the
 * processor test or by a given width, and the kernels finish what doesn't fill a vector one sample
 * at a time. Planar kernels put successive frames in a vector, interleaved ones successive
 * channels. No gain is kept between blocks, so the caller must start the next one at g + numFrames
 * * d for the gain to run on unbroken.
 */
#include "engine/spatial/Zv_EncodeKernels.h"

#include <immintrin.h>

#include "engine/core/Zv_CpuFeatures.h"

// Only "avx2" (never "fma"): a product and a sum stay separately rounded.
#define ZEV_AVX_ENCODE __attribute__((target("avx2")))

namespace ZEV {
namespace Encode {

namespace {

// Runs the processor test once, on first use, and keeps the answer, so later blocks take the same
// path without testing again.
bool wide()
{
    static bool const useAvx = CPU::can_use_intel_core_4th_gen_features();
    return useAvx;
}

// ---- planar: frames across the lanes -----------------------------------------

ZEV_AVX_ENCODE void writePlanar8(float const* in, float* const* out, int numChannels, int numFrames, float const* g,
                                 float const* d)
{
    // _mm256_set_ps takes the highest lane first, so lane k holds k.
    __m256 const lane = _mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f);
    // Channel 0's whole block is written before channel 1 reads in, so in must not share memory
    // with an output when further channels follow.
    for (int c = 0; c < numChannels; ++c) {
        float* o = out[c];
        __m256 const gc = _mm256_set1_ps(g[c]), dc = _mm256_set1_ps(d[c]);
        int i = 0;
        // Decided per channel, so one moving channel doesn't put the held ones on the longer path.
        if (d[c] == 0.0f) {
            for (; i + 8 <= numFrames; i += 8)
                _mm256_storeu_ps(o + i, _mm256_mul_ps(_mm256_loadu_ps(in + i), gc));
            for (; i < numFrames; ++i)
                o[i] = in[i] * g[c];
            continue;
        }
        for (; i + 8 <= numFrames; i += 8) {
            // Frame numbers are rebuilt from i instead of summed up, so lane k gets the same
            // float(i + k) as the scalar loop (exact up to 2^24) and the rounding doesn't depend
            // on the width. At i = 8 the lanes hold 8 to 15.
            __m256 const fi = _mm256_add_ps(_mm256_set1_ps(float(i)), lane);
            __m256 const gain = _mm256_add_ps(gc, _mm256_mul_ps(fi, dc));
            _mm256_storeu_ps(o + i, _mm256_mul_ps(_mm256_loadu_ps(in + i), gain));
        }
        // With 20 frames the vectors cover 0 to 15 and this loop 16 to 19.
        for (; i < numFrames; ++i)
            o[i] = in[i] * (g[c] + float(i) * d[c]);
    }
}

// Same steps as writePlanar8 in SSE lanes, for processors that fail the test. Both must round
// alike, so a change to the gain formula belongs in both, and in their scalar loops.
void writePlanar4(float const* in, float* const* out, int numChannels, int numFrames, float const* g, float const* d)
{
    __m128 const lane = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    for (int c = 0; c < numChannels; ++c) {
        float* o = out[c];
        __m128 const gc = _mm_set1_ps(g[c]), dc = _mm_set1_ps(d[c]);
        int i = 0;
        if (d[c] == 0.0f) {
            for (; i + 4 <= numFrames; i += 4)
                _mm_storeu_ps(o + i, _mm_mul_ps(_mm_loadu_ps(in + i), gc));
            for (; i < numFrames; ++i)
                o[i] = in[i] * g[c];
            continue;
        }
        for (; i + 4 <= numFrames; i += 4) {
            __m128 const fi = _mm_add_ps(_mm_set1_ps(float(i)), lane);
            __m128 const gain = _mm_add_ps(gc, _mm_mul_ps(fi, dc));
            _mm_storeu_ps(o + i, _mm_mul_ps(_mm_loadu_ps(in + i), gain));
        }
        for (; i < numFrames; ++i)
            o[i] = in[i] * (g[c] + float(i) * d[c]);
    }
}

// Accumulating form: output samples are read back before the sum, so out must hold valid samples,
// zeros at least, before the first source is added.
ZEV_AVX_ENCODE void addPlanar8(float const* in, float* const* out, int numChannels, int numFrames, float const* g,
                                 float const* d)
{
    __m256 const lane = _mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f);
    for (int c = 0; c < numChannels; ++c) {
        float* o = out[c];
        __m256 const gc = _mm256_set1_ps(g[c]), dc = _mm256_set1_ps(d[c]);
        int i = 0;
        if (d[c] == 0.0f) {
            for (; i + 8 <= numFrames; i += 8)
                _mm256_storeu_ps(o + i, _mm256_add_ps(_mm256_loadu_ps(o + i), _mm256_mul_ps(_mm256_loadu_ps(in + i), gc)));
            for (; i < numFrames; ++i)
                o[i] += in[i] * g[c];
            continue;
        }
        for (; i + 8 <= numFrames; i += 8) {
            __m256 const fi = _mm256_add_ps(_mm256_set1_ps(float(i)), lane);
            __m256 const gain = _mm256_add_ps(gc, _mm256_mul_ps(fi, dc));
            _mm256_storeu_ps(o + i, _mm256_add_ps(_mm256_loadu_ps(o + i), _mm256_mul_ps(_mm256_loadu_ps(in + i), gain)));
        }
        for (; i < numFrames; ++i)
            o[i] += in[i] * (g[c] + float(i) * d[c]);
    }
}

// Four-wide twin of addPlanar8; here 20 frames make five full vectors and leave nothing for the
// scalar loops.
void addPlanar4(float const* in, float* const* out, int numChannels, int numFrames, float const* g, float const* d)
{
    __m128 const lane = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    for (int c = 0; c < numChannels; ++c) {
        float* o = out[c];
        __m128 const gc = _mm_set1_ps(g[c]), dc = _mm_set1_ps(d[c]);
        int i = 0;
        if (d[c] == 0.0f) {
            for (; i + 4 <= numFrames; i += 4)
                _mm_storeu_ps(o + i, _mm_add_ps(_mm_loadu_ps(o + i), _mm_mul_ps(_mm_loadu_ps(in + i), gc)));
            for (; i < numFrames; ++i)
                o[i] += in[i] * g[c];
            continue;
        }
        for (; i + 4 <= numFrames; i += 4) {
            __m128 const fi = _mm_add_ps(_mm_set1_ps(float(i)), lane);
            __m128 const gain = _mm_add_ps(gc, _mm_mul_ps(fi, dc));
            _mm_storeu_ps(o + i, _mm_add_ps(_mm_loadu_ps(o + i), _mm_mul_ps(_mm_loadu_ps(in + i), gain)));
        }
        for (; i < numFrames; ++i)
            o[i] += in[i] * (g[c] + float(i) * d[c]);
    }
}

// ---- interleaved: channels across the lanes ------------------------------------

bool isSteady(float const* d, int numChannels)
{
    // The negated equality makes a NaN step count as moving. One moving channel sends the whole
    // block down the ramp path, where a channel with step 0 still gets g + fi * 0 = g.
    for (int c = 0; c < numChannels; ++c)
        if (!(d[c] == 0.0f))
            return false;
    return true;
}

ZEV_AVX_ENCODE void addInterleaved8(float const* in, float* out, int stride, int numChannels, int numFrames,
                                    float const* g, float const* d)
{
    // Number of channels that fill whole vectors: 16 of 16, 8 of 9, but 0 of 4, where the scalar
    // loop does all the work.
    int const full = numChannels & ~7;
    if (isSteady(d, numChannels)) {
        // Gains held: the common case of a source at rest.
        for (int i = 0; i < numFrames; ++i) {
            // Frames lie stride floats apart. Vectors stop at full and the scalar loop at
            // numChannels, so spare channels of a wider frame stay untouched.
            float* o = out + i * stride;
            float const xi = in[i];
            __m256 const x = _mm256_set1_ps(xi);
            int c = 0;
            for (; c < full; c += 8)
                _mm256_storeu_ps(o + c, _mm256_add_ps(_mm256_loadu_ps(o + c), _mm256_mul_ps(x, _mm256_loadu_ps(g + c))));
            for (; c < numChannels; ++c)
                o[c] += xi * g[c];
        }
        return;
    }
    for (int i = 0; i < numFrames; ++i) {
        float* o = out + i * stride;
        float const xi = in[i];
        float const fi = float(i);
        __m256 const x = _mm256_set1_ps(xi), f = _mm256_set1_ps(fi);
        int c = 0;
        for (; c < full; c += 8) {
            // The lanes are channels of one frame, so the frame number is the same in all of them
            // while g and d are loaded per channel. At frame 2, g = 0.5 and d = 0.125 give 0.75.
            __m256 const gain = _mm256_add_ps(_mm256_loadu_ps(g + c), _mm256_mul_ps(f, _mm256_loadu_ps(d + c)));
            _mm256_storeu_ps(o + c, _mm256_add_ps(_mm256_loadu_ps(o + c), _mm256_mul_ps(x, gain)));
        }
        for (; c < numChannels; ++c)
            o[c] += xi * (g[c] + fi * d[c]);
    }
}

void addInterleaved4(float const* in, float* out, int stride, int numChannels, int numFrames, float const* g,
                     float const* d)
{
    // With 4 channels one vector covers the frame; 9 channels leave one for the scalar loop.
    int const full = numChannels & ~3;
    if (isSteady(d, numChannels)) {
        for (int i = 0; i < numFrames; ++i) {
            float* o = out + i * stride;
            float const xi = in[i];
            __m128 const x = _mm_set1_ps(xi);
            int c = 0;
            for (; c < full; c += 4)
                _mm_storeu_ps(o + c, _mm_add_ps(_mm_loadu_ps(o + c), _mm_mul_ps(x, _mm_loadu_ps(g + c))));
            for (; c < numChannels; ++c)
                o[c] += xi * g[c];
        }
        return;
    }
    for (int i = 0; i < numFrames; ++i) {
        float* o = out + i * stride;
        float const xi = in[i];
        float const fi = float(i);
        __m128 const x = _mm_set1_ps(xi), f = _mm_set1_ps(fi);
        int c = 0;
        for (; c < full; c += 4) {
            __m128 const gain = _mm_add_ps(_mm_loadu_ps(g + c), _mm_mul_ps(f, _mm_loadu_ps(d + c)));
            _mm_storeu_ps(o + c, _mm_add_ps(_mm_loadu_ps(o + c), _mm_mul_ps(x, gain)));
        }
        for (; c < numChannels; ++c)
            o[c] += xi * (g[c] + fi * d[c]);
    }
}

} // namespace

void writePlanarWidth(int width, float const* in, float* const* out, int numChannels, int numFrames, float const* g,
                      float const* d)
{
    // Nothing is tested here: 8 runs AVX2 instructions whatever the processor, and any other value
    // selects the 4-wide kernel.
    if (width == 8)
        writePlanar8(in, out, numChannels, numFrames, g, d);
    else
        writePlanar4(in, out, numChannels, numFrames, g, d);
}

void addInterleavedWidth(int width, float const* in, float* out, int stride, int numChannels, int numFrames,
                         float const* g, float const* d)
{
    if (width == 8)
        addInterleaved8(in, out, stride, numChannels, numFrames, g, d);
    else
        addInterleaved4(in, out, stride, numChannels, numFrames, g, d);
}

void addPlanar(float const* in, float* const* out, int numChannels, int numFrames, float const* g, float const* d)
{
    if (wide())
        addPlanar8(in, out, numChannels, numFrames, g, d);
    else
        addPlanar4(in, out, numChannels, numFrames, g, d);
}

void writePlanar(float const* in, float* const* out, int numChannels, int numFrames, float const* g, float const* d)
{
    writePlanarWidth(wide() ? 8 : 4, in, out, numChannels, numFrames, g, d);
}

void addInterleaved(float const* in, float* out, int stride, int numChannels, int numFrames, float const* g,
                    float const* d)
{
    addInterleavedWidth(wide() ? 8 : 4, in, out, stride, numChannels, numFrames, g, d);
}

// Takes samples that already carry their gains, so it is a plain sum. With stride 4, frame 2 of
// channel 1 is added at index 9.
void addPlanarToInterleaved(float const* const* planar, float* out, int stride, int numChannels, int numFrames)
{
    for (int i = 0; i < numFrames; ++i) {
        float* o = out + i * stride;
        for (int c = 0; c < numChannels; ++c)
            o[c] += planar[c][i];
    }
}

} // namespace Encode
} // namespace ZEV

/*
 * Implements the block kernels twice, with 8 and with 4 floats per step, so that a caller can pick
 * a width at run time. The arithmetic kernels share one pattern: whole vectors first, then a
 * scalar loop from the same index for the remainder. The silence test has no vector form, and both
 * widths forward to one scalar scan.
 */
#include "engine/core/Zv_VmDSPKernels.h"

#include "engine/core/Zv_SilenceThreshold.h"

#include <cmath>
#include <immintrin.h>

// The 8-wide kernels carry their own target attribute; nothing else in the
// library is compiled for AVX. Only "avx2" (not "fma") is enabled so that a
// product and a sum are never fused: both widths round like the scalar tail.
#define ZEV_AVX_KERNEL __attribute__((target("avx2")))

namespace ZEV {
namespace Internal {

namespace {
// Stops at the first sample above the threshold, so loud buffers are rejected early. The
// comparison is strict: a sample exactly at the threshold is still silent, and so is an empty
// buffer.
bool silentScan(float const* in, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
        if (std::fabs(in[i]) > kSilenceThreshold) // NaN compares false: counts as silent
            return false;
    return true;
}
} // namespace

// ---- 8-wide ---------------------------------------------------------------

template <> ZEV_AVX_KERNEL void multiply<8>(float const* a, float const* b, float* out, unsigned long n)
{
    unsigned long i = 0;
    // Testing i + 8 <= n rather than i <= n - 8 matters because n is unsigned: for n below 8 the
    // subtraction would wrap to a huge value. With n = 19, two steps cover 0 to 15 and the tail
    // handles 16 to 18.
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    for (; i < n; ++i)
        out[i] = a[i] * b[i];
}

template <> ZEV_AVX_KERNEL void multiplyScalar<8>(float const* in, float s, float* out, unsigned long n)
{
    __m256 const vs = _mm256_set1_ps(s);
    unsigned long i = 0;
    // Each group is loaded before its result is stored at the same indices, so out may be the same
    // pointer as in.
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_mul_ps(vs, _mm256_loadu_ps(in + i)));
    for (; i < n; ++i)
        out[i] = s * in[i];
}

template <> ZEV_AVX_KERNEL void add<8>(float const* a, float const* b, float* out, unsigned long n)
{
    unsigned long i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    for (; i < n; ++i)
        out[i] = a[i] + b[i];
}

template <> ZEV_AVX_KERNEL void addScalar<8>(float const* in, float s, float* out, unsigned long n)
{
    __m256 const vs = _mm256_set1_ps(s);
    unsigned long i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_add_ps(vs, _mm256_loadu_ps(in + i)));
    for (; i < n; ++i)
        out[i] = s + in[i];
}

template <>
ZEV_AVX_KERNEL void multiplyInputAndAdd<8>(float const* in, float s, float const* add, float* out, unsigned long n)
{
    __m256 const vs = _mm256_set1_ps(s);
    unsigned long i = 0;
    for (; i + 8 <= n; i += 8) {
        // Product and sum stay two separate instructions, each rounding once, to match the scalar
        // expression in the tail.
        __m256 const product = _mm256_mul_ps(vs, _mm256_loadu_ps(in + i));
        _mm256_storeu_ps(out + i, _mm256_add_ps(product, _mm256_loadu_ps(add + i)));
    }
    for (; i < n; ++i)
        out[i] = (s * in[i]) + add[i];
}

// No AVX attribute is needed here, as the shared scan uses no 8-wide intrinsics.
template <> bool isBufferSilent<8>(float const* in, unsigned long n) { return silentScan(in, n); }

// ---- 4-wide ---------------------------------------------------------------

template <> void multiply<4>(float const* a, float const* b, float* out, unsigned long n)
{
    unsigned long i = 0;
    // At this width the tail is at most 3 elements; n = 7 takes one vector step and then indices 4
    // to 6.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    for (; i < n; ++i)
        out[i] = a[i] * b[i];
}

template <> void multiplyScalar<4>(float const* in, float s, float* out, unsigned long n)
{
    __m128 const vs = _mm_set1_ps(s);
    unsigned long i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_mul_ps(vs, _mm_loadu_ps(in + i)));
    for (; i < n; ++i)
        out[i] = s * in[i];
}

template <> void add<4>(float const* a, float const* b, float* out, unsigned long n)
{
    unsigned long i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    for (; i < n; ++i)
        out[i] = a[i] + b[i];
}

template <> void addScalar<4>(float const* in, float s, float* out, unsigned long n)
{
    __m128 const vs = _mm_set1_ps(s);
    unsigned long i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_add_ps(vs, _mm_loadu_ps(in + i)));
    for (; i < n; ++i)
        out[i] = s + in[i];
}

template <> void multiplyInputAndAdd<4>(float const* in, float s, float const* add, float* out, unsigned long n)
{
    __m128 const vs = _mm_set1_ps(s);
    unsigned long i = 0;
    // The addend is read at the same index as the input before the store, so accumulating in place
    // with out equal to add works.
    for (; i + 4 <= n; i += 4) {
        __m128 const product = _mm_mul_ps(vs, _mm_loadu_ps(in + i));
        _mm_storeu_ps(out + i, _mm_add_ps(product, _mm_loadu_ps(add + i)));
    }
    for (; i < n; ++i)
        out[i] = (s * in[i]) + add[i];
}

template <> bool isBufferSilent<4>(float const* in, unsigned long n) { return silentScan(in, n); }

} // namespace Internal
} // namespace ZEV

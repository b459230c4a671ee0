#pragma once

// The six block kernels, one instance per vector width W (8: AVX, 4: SSE).
// Each processes W elements per step with unaligned loads and stores, then
// the n mod W tail in order with the same scalar operation, so every width
// gives the results of a plain loop.
namespace ZEV {
namespace Internal {

template <int W> void multiply(float const* a, float const* b, float* out, unsigned long n);
template <int W> void multiplyScalar(float const* in, float s, float* out, unsigned long n);
template <int W> void add(float const* a, float const* b, float* out, unsigned long n);
template <int W> void addScalar(float const* in, float s, float* out, unsigned long n);
template <int W> void multiplyInputAndAdd(float const* in, float s, float const* add, float* out, unsigned long n);
template <int W> bool isBufferSilent(float const* in, unsigned long n);

template <> void multiply<8>(float const*, float const*, float*, unsigned long);
template <> void multiplyScalar<8>(float const*, float, float*, unsigned long);
template <> void add<8>(float const*, float const*, float*, unsigned long);
template <> void addScalar<8>(float const*, float, float*, unsigned long);
template <> void multiplyInputAndAdd<8>(float const*, float, float const*, float*, unsigned long);
template <> bool isBufferSilent<8>(float const*, unsigned long);

template <> void multiply<4>(float const*, float const*, float*, unsigned long);
template <> void multiplyScalar<4>(float const*, float, float*, unsigned long);
template <> void add<4>(float const*, float const*, float*, unsigned long);
template <> void addScalar<4>(float const*, float, float*, unsigned long);
template <> void multiplyInputAndAdd<4>(float const*, float, float const*, float*, unsigned long);
template <> bool isBufferSilent<4>(float const*, unsigned long);

} // namespace Internal
} // namespace ZEV

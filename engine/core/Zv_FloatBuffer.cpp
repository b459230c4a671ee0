#include "engine/core/Zv_FloatBuffer.h"

#include <cstdlib>
#include <new>

namespace ZEV {

namespace SIMD {
void free(void* p) { std::free(p); }
} // namespace SIMD

namespace {
float* allocateAligned(int size)
{
    std::size_t const count = size > 0 ? static_cast<std::size_t>(size) : 0;
    std::size_t const bytes = static_cast<std::size_t>(static_cast<unsigned long long>(count) * 4ull);
    void* p = nullptr;
    // posix_memalign with 0 bytes may return null; ask for at least one vector.
    if (posix_memalign(&p, 16, bytes > 0 ? bytes : 16) != 0 || p == nullptr)
        throw std::bad_alloc();
    return static_cast<float*>(p);
}
} // namespace

FloatBuffer::FloatBuffer(int size)
    : data(allocateAligned(size), &SIMD::free)
    , size(size)
{
}

FloatBuffer::FloatBuffer(int size, float value)
    : FloatBuffer(size)
{
    float* p = data.get();
    for (int i = 0; i < size; ++i)
        p[i] = value;
}

} // namespace ZEV

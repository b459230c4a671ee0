#pragma once
#include "engine/core/Zv_Export.h"
#include <functional>
#include <memory>

namespace ZEV {

namespace SIMD {
// Releases storage from the 16-byte aligned allocation of FloatBuffer.
ZEV_EXPORT void free(void* p);
} // namespace SIMD

// A float array aligned to 16 bytes, released through its stored deleter.
// A failed allocation throws std::bad_alloc (the factories report -10).
struct ZEV_EXPORT FloatBuffer {
    explicit FloatBuffer(int size);
    FloatBuffer(int size, float value);
    FloatBuffer(FloatBuffer const&) = delete;
    FloatBuffer& operator=(FloatBuffer const&) = delete;
    FloatBuffer(FloatBuffer&&) noexcept = default;
    FloatBuffer& operator=(FloatBuffer&&) noexcept = default;

    float* get() const { return data.get(); }
    float& operator[](int i) const { return data.get()[i]; }

    std::unique_ptr<float, std::function<void(void*)>> data;
    int size;
};

} // namespace ZEV

#pragma once

#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_SilenceThreshold.h"

namespace ZEV {

// Table of the engine's block kernels. Built once per owner; the 8-wide
// kernels are chosen when the processor passes the feature test, else the
// 4-wide ones (same results). Construction sets flush-to-zero and
// denormals-are-zero on the calling thread.
struct VmDSP {
    ZEV_EXPORT VmDSP();

    void (*multiply)(float const* a, float const* b, float* out, unsigned long n);
    void (*multiplyScalar)(float const* in, float s, float* out, unsigned long n);
    void (*add)(float const* a, float const* b, float* out, unsigned long n);
    void (*addScalar)(float const* in, float s, float* out, unsigned long n);
    void (*multiplyInputAndAdd)(float const* in, float s, float const* add, float* out, unsigned long n);
    bool (*isBufferSilent)(float const* in, unsigned long n);
};

// Fill the table with one width and set the denormal flags. dspInitAVX must
// only be called when CPU::can_use_intel_core_4th_gen_features() is true.
ZEV_EXPORT void dspInitAVX(VmDSP* dsp);
ZEV_EXPORT void dspInitSSE(VmDSP* dsp);

// Flush-to-zero and denormals-are-zero for the calling thread.
ZEV_EXPORT void setDenormalFlags();

} // namespace ZEV

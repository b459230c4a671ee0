#pragma once

#include "engine/core/Zv_Export.h"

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

// −96 dBFS: a block is silent when no sample's magnitude exceeds this.
constexpr float kSilenceThreshold = 1.5848933e-5f;

// Fill the table with one width and set the denormal flags. dspInitAVX must
// only be called when CPU::can_use_intel_core_4th_gen_features() is true.
void dspInitAVX(VmDSP* dsp);
void dspInitSSE(VmDSP* dsp);

// Flush-to-zero and denormals-are-zero for the calling thread.
void setDenormalFlags();

} // namespace ZEV

/*
 * Chooses one vector width at construction and points all six kernel entries at it, so callers go
 * through the table without testing the processor again. Filling the table also sets the calling
 * thread's denormal flags.
 */
#include "engine/core/Zv_VmDSP.h"

#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_VmDSPKernels.h"

#include <xmmintrin.h>

namespace ZEV {

void setDenormalFlags()
{
    // The control register belongs to the thread, so other processing threads need their own call.
    // The OR leaves rounding mode and exception masks as they were.
    _mm_setcsr(_mm_getcsr() | 0x8000u); // flush-to-zero
    _mm_setcsr(_mm_getcsr() | 0x0040u); // denormals-are-zero
}

namespace {
template <int W> void fillTable(VmDSP* dsp)
{
    setDenormalFlags();
    dsp->multiply = &Internal::multiply<W>;
    dsp->multiplyScalar = &Internal::multiplyScalar<W>;
    dsp->add = &Internal::add<W>;
    dsp->addScalar = &Internal::addScalar<W>;
    dsp->multiplyInputAndAdd = &Internal::multiplyInputAndAdd<W>;
    dsp->isBufferSilent = &Internal::isBufferSilent<W>;
}
} // namespace

void dspInitAVX(VmDSP* dsp) { fillTable<8>(dsp); }
void dspInitSSE(VmDSP* dsp) { fillTable<4>(dsp); }

VmDSP::VmDSP()
    : multiply(nullptr)
    , multiplyScalar(nullptr)
    , add(nullptr)
    , addScalar(nullptr)
    , multiplyInputAndAdd(nullptr)
    , isBufferSilent(nullptr)
{
    if (CPU::can_use_intel_core_4th_gen_features())
        dspInitAVX(this);
    else
        dspInitSSE(this);
}

} // namespace ZEV

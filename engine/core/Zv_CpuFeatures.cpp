#include "engine/core/Zv_CpuFeatures.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ZEV {
namespace CPU {

namespace {
// -1 not tested, 0 four-wide, 1 eight-wide. Several threads may race to run
// the test; they all store the same value.
std::atomic<int> the_4th_gen_features_available { -1 };

#if defined(__x86_64__) || defined(__i386__)
unsigned long long readXcr0()
{
    unsigned int eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}
#endif
} // namespace

bool testIntelCore4thGenFeatures()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    unsigned int const maxBasic = __get_cpuid_max(0, nullptr);
    unsigned int const maxExtended = __get_cpuid_max(0x80000000u, nullptr);
    if (maxBasic < 7 || maxExtended < 0x80000001u)
        return false;

    __cpuid_count(1, 0, eax, ebx, ecx, edx);
    if ((ecx & 0x08401000u) != 0x08401000u) // FMA, MOVBE, OSXSAVE
        return false;
    if ((readXcr0() & 6u) != 6u) // XMM and YMM state saved by the OS
        return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if ((ebx & 0x128u) != 0x128u) // BMI1, AVX2, BMI2
        return false;
    __cpuid(0x80000001u, eax, ebx, ecx, edx);
    return (ecx & (1u << 5)) != 0; // LZCNT
#else
    return false;
#endif
}

bool can_use_intel_core_4th_gen_features()
{
    int flag = the_4th_gen_features_available.load(std::memory_order_relaxed);
    if (flag < 0) {
        flag = testIntelCore4thGenFeatures() ? 1 : 0;
        the_4th_gen_features_available.store(flag, std::memory_order_relaxed);
    }
    return flag == 1;
}

} // namespace CPU
} // namespace ZEV

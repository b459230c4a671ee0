#pragma once

namespace ZEV {
namespace CPU {

// Runs the processor test once per process (FMA, MOVBE, OSXSAVE, AVX2, BMI1,
// BMI2, LZCNT and OS support for the YMM state) and returns its cached result.
bool can_use_intel_core_4th_gen_features();

// The raw test, without the cache.
bool testIntelCore4thGenFeatures();

} // namespace CPU
} // namespace ZEV

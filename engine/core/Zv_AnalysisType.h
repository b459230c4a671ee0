#pragma once
#include <cstdint>

namespace ZEV {

// What an AmbiAnalysis measures; any value other than Rms pauses it.
enum class AnalysisType : int32_t {
    Rms = 0,
};

} // namespace ZEV

#pragma once
#include <cstdint>

namespace ZEV {

// Distance law of a source. Any other value gives a distance gain of 1.
enum class AttenMode : int32_t {
    InverseDistance = 0, // (min / d) ^ factor between min and max
    Linear = 1,          // 1 - d / max between min and max, 0 beyond max
    None = 2,            // master gain only
    Custom = 3,          // the custom rolloff gain replaces the distance gain
};

} // namespace ZEV

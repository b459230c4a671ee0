#pragma once
#include <cstdint>

namespace ZEV {

// The input channel a spatialiser renders. Any other value is taken as an
// input channel index; with a single input channel, channel 0 is used.
enum class Channel : int32_t {
    Left = 0,
    Right = 1,
    Mix = 100, // channels 0 and 1 summed at -3 dB (0.707946)
};

} // namespace ZEV

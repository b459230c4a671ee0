#pragma once
#include <cstdint>

namespace ZEV {

// The panner a source or a room is rendered through. Any other value builds
// the standard HRTF panner.
enum class PannerType : int32_t {
    HrtfHq = 0,
    HrtfStandard = 1,
    Approx = 2,
    Stereo = 3,
    Ambisonic = 4,
};

} // namespace ZEV

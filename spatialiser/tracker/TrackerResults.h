#pragma once
// The records the tracker view hands to the equirectangular panner.
#include "engine/core/Zv_Types.h"

#include <cstdint>

namespace ZEV {

// Four directions: top-left, top-right, bottom-left, bottom-right.
struct SphericalCoordinatesRectangle {
    Aed topLeft;
    Aed topRight;
    Aed bottomLeft;
    Aed bottomRight;
};

// One tracker result. Status 1: nothing new; 2: tracked; 3: failed. Only
// the top-left and bottom-right corners are filled.
struct TrackerResultsAed {
    static constexpr std::int32_t kNothingNew = 1;
    static constexpr std::int32_t kTracked = 2;
    static constexpr std::int32_t kFailed = 3;

    std::int32_t status = kNothingNew;
    SphericalCoordinatesRectangle rectangle;
};

} // namespace ZEV

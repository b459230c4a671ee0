#pragma once
#include <cstdint>

#include "engine/core/Zv_Types.h"

namespace ZEV {

// One early reflection as the image-source search finds it and the
// early-reflection renderer plays it.
struct ReflectionInfo {
    ZvVector imagePosition { 0.0f, 0.0f, 0.0f };
    // The path's first surface point (seen from the source) minus the source.
    ZvVector sourceToReflectionPoint { 0.0f, 0.0f, 1.0f };
    // Products over the surfaces on the path.
    float reflectionLevel = 1.0f;
    float hfCutLevel = 1.0f;
    // Number of surfaces on the path, 1 to 3.
    int32_t order = 0;
};

} // namespace ZEV

#pragma once
#include <memory>

#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/spatial/Zv_Panner.h"
#include "engine/spatial/Zv_PannerType.h"

namespace ZEV {

class SharedDataImpl;

// Builds the panner of a type (the ambisonic one in the given format); null
// for a type outside 0..4. The HRTF panners throw when the shared data lacks
// their table.
std::unique_ptr<Panner> createPanner(PannerType type, float sampleRate, int bufferSize, SharedDataImpl* sharedData,
    bool halfRate, bool interpolate, AmbisonicsFormat format);

} // namespace ZEV

#pragma once
#include <cstdint>

#include "engine/core/Zv_Export.h"

namespace ZEV {

// Engine data shared by every spatialiser of one sample rate: the HRTF
// tables, generated once when the object is built and read-only afterwards.
// It must outlive every panner built from it.
class ZEV_EXPORT SharedData {
public:
    // The tables generated at construction.
    enum class HrtfType : int32_t {
        All = 0,              // standard and high-quality, at the rate and at half of it
        Standard = 1,         // standard at the rate and at half of it
        HighQuality = 2,      // high-quality at the rate and at half of it
        StandardFullRate = 3, // standard at the rate only
        None = 4,
    };

    virtual ~SharedData();
    // True when any table was generated (every type but None).
    virtual bool anyHrtfGenerated() const = 0;
};

} // namespace ZEV

/*
 * Builds the HRTF tables for one sample rate in the constructor, at the full rate and, for most
 * types, at half of it.
 */
#include "engine/spatial/Zv_SharedDataImpl.h"

#include <cmath>

#include "engine/core/Zv_Exceptions.h"

namespace ZEV {

SharedDataImpl::SharedDataImpl(float rate, SharedData::HrtfType type)
    : sampleRate(rate)
{
    // Written as negated comparisons so that a NaN rate throws too; exactly kMaxSampleRate is
    // accepted.
    if (!(rate > 0.0f) || !(rate <= kMaxSampleRate))
        throw SampleRateException(15, "SharedDataImpl");
    if (type != HrtfType::None)
        generateHrtf(type);
}

SharedDataImpl::~SharedDataImpl() = default;

void SharedDataImpl::generateHrtf(SharedData::HrtfType type)
{
    float const half = 0.5f * sampleRate;
    switch (type) {
    case HrtfType::All:
        standardHrtf.generate(sampleRate);
        hqHrtf.generate(sampleRate);
        standardHrtfAtHalfSr.generate(half);
        hqHrtfAtHalfSr.generate(half);
        break;
    case HrtfType::Standard:
        standardHrtf.generate(sampleRate);
        standardHrtfAtHalfSr.generate(half);
        break;
    case HrtfType::HighQuality:
        hqHrtf.generate(sampleRate);
        hqHrtfAtHalfSr.generate(half);
        break;
    case HrtfType::StandardFullRate:
        standardHrtf.generate(sampleRate);
        break;
    default:
        break;
    }
}

bool SharedDataImpl::anyHrtfGenerated() const
{
    // Two flags cover every type: All, Standard and StandardFullRate fill the first table,
    // HighQuality the second.
    return standardHrtf.generated || hqHrtfAtHalfSr.generated;
}

} // namespace ZEV

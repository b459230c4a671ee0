/*
 * Maps a panner type to a newly built concrete panner, which the caller owns. Each constructor
 * gets just the arguments it takes: shared data goes to the two HRTF types alone, the output
 * format to the ambisonic one.
 */
#include "engine/spatial/Zv_PannerFactory.h"

#include "engine/core/Zv_MakeUnique.h"
#include "engine/spatial/Zv_AmbiPanner.h"
#include "engine/spatial/Zv_ApproxPanner.h"
#include "engine/spatial/Zv_HrtfHqPanner.h"
#include "engine/spatial/Zv_HrtfStandardPanner.h"
#include "engine/spatial/Zv_StereoPanner.h"

namespace ZEV {

std::unique_ptr<Panner> createPanner(PannerType type, float sampleRate, int bufferSize, SharedDataImpl* sharedData,
    bool halfRate, bool interpolate, AmbisonicsFormat format)
{
    switch (type) {
    case PannerType::HrtfHq:
        return ZEV::make_unique<HrtfHqPanner>(sampleRate, bufferSize, sharedData, halfRate, interpolate);
    case PannerType::HrtfStandard:
        return ZEV::make_unique<HrtfStandardPanner>(sampleRate, bufferSize, sharedData, halfRate, interpolate);
    case PannerType::Approx:
        return ZEV::make_unique<ApproxPanner>(sampleRate, bufferSize, halfRate, interpolate);
    case PannerType::Stereo:
        return ZEV::make_unique<StereoPanner>(sampleRate, bufferSize, halfRate);
    case PannerType::Ambisonic:
        return ZEV::make_unique<AmbiPanner>(sampleRate, bufferSize, halfRate, format);
    }
    // An enum class can hold an integer that matches no case, for example 7; such a type ends
    // here.
    return nullptr;
}

} // namespace ZEV

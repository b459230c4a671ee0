#pragma once
#include "engine/core/Zv_Export.h"

// Version texts of the five plug-ins, read by the UI server for its pages.
extern "C" {
ZEV_EXPORT extern char const* SpatialiserVersion;
ZEV_EXPORT extern char const* ControlVersion;
ZEV_EXPORT extern char const* ConverterVersion;
ZEV_EXPORT extern char const* MixLoudnessVersion;
ZEV_EXPORT extern char const* StereoLoudnessVersion;
}

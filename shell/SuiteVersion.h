#pragma once
#include "engine/core/Zv_Export.h"

// The suite's version texts, exported as C data; all five read "3.3.3".
// The UI server writes SpatialiserVersion into the pages it serves.
extern "C" {
ZEV_EXPORT extern const char* SpatialiserVersion;
ZEV_EXPORT extern const char* ControlVersion;
ZEV_EXPORT extern const char* ConverterVersion;
ZEV_EXPORT extern const char* MixLoudnessVersion;
ZEV_EXPORT extern const char* StereoLoudnessVersion;
}

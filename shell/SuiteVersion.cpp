/*
 * Points all five exported C pointers at one shared array, so editing that text changes every
 * version.
 */
#include "shell/SuiteVersion.h"

namespace {
constexpr char kSuiteVersion[] = "3.3.3";
}

extern "C" {
const char* SpatialiserVersion = kSuiteVersion;
const char* ControlVersion = kSuiteVersion;
const char* ConverterVersion = kSuiteVersion;
const char* MixLoudnessVersion = kSuiteVersion;
const char* StereoLoudnessVersion = kSuiteVersion;
}

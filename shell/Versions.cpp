/*
 * Points the five exported C-linkage version symbols at one shared text, so a single edit changes
 * them all.
 */
#include "shell/Versions.h"

namespace {
constexpr char kSuiteVersion[] = "3.3.3";
}

extern "C" {
char const* SpatialiserVersion = kSuiteVersion;
char const* ControlVersion = kSuiteVersion;
char const* ConverterVersion = kSuiteVersion;
char const* MixLoudnessVersion = kSuiteVersion;
char const* StereoLoudnessVersion = kSuiteVersion;
}

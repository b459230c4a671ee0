#pragma once
// Mixlume's host parameter and the marks of its loudness bars. The name,
// range and default are what hosts and saved projects know: never change them.
#include "framework/parameters/ParamSettings.h"

#include <array>

namespace ZEV {

// The target level that the editor's movable marker shows.
const ParamSettings kLoudnessMomentary = ParamSettings::genericParam(
    "Momentary Loudness", "LUFS", -80.0, -10.0, -18.0, 1, false, juce::AudioProcessor::getDefaultNumParameterSteps(),
    false);

// The dB marks of the loudness bar meters, in drawing order.
constexpr std::array<int, 7> kLoudnessMeterMarks { -12, -18, -23, -34, -46, -62, -78 };

} // namespace ZEV

#pragma once
// Formshift's host parameters and the section titles of its native editor.
// Names, ranges and defaults are what hosts and saved projects know: never
// change them. Their order is their host index and their UI key (index + 5).
#include "framework/parameters/ParamSettings.h"

namespace ZEV {

const ParamSettings kRotationYaw = ParamSettings::centred180DegreeParam("Yaw Rotation", true);
const ParamSettings kRotationPitch = ParamSettings::centred180DegreeParam("Pitch Rotation", true);
const ParamSettings kRotationRoll = ParamSettings::centred180DegreeParam("Roll Rotation", true);
const ParamSettings kCrossOrderGains = ParamSettings::genericParam(
    "Gain", "dB", 0.0, 4.0, 0.0, 2, true, juce::AudioProcessor::getDefaultNumParameterSteps(), false);

const juce::String kRotatorTitle = "ROTATE";
const juce::String kCrossOrderGainsTitle = "CROSS ORDER GAIN (optional)";

} // namespace ZEV

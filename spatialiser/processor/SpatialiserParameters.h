/*
 * Holds one constant ParamSettings for each control, built by the ParamSettings factories for
 * titles, toggles, degrees, decibels and general ranges. The constants have internal linkage, so
 * each source file that includes this header constructs its own set during static initialisation.
 * Within one file they are built from top to bottom, which is why the unit strings stand before
 * the descriptions that use them.
 */
#pragma once
// Descriptions of Pannora's host parameters. Names, ranges and defaults are
// what hosts and saved projects know the parameters by: never change them.
#include "framework/parameters/ParamSettings.h"

namespace ZEV {

const juce::String kUnitMetre = " m";
const juce::String kUnitMultiplier = "";

// JUCE's default step count, which stands for a continuous parameter. The call is static, so it
// works while the constants below are initialised, before a processor exists.
inline int defaultSteps() { return juce::AudioProcessor::getDefaultNumParameterSteps(); }

const ParamSettings kPositioningTitle = ParamSettings::titleParam("POSITIONING");
const ParamSettings kAzimuth = ParamSettings::centred180DegreeParam("Azimuth", true);
const ParamSettings kElevation = ParamSettings::centred90DegreeParam("Elevation", true);
// The lower bound is the float nearest to 1e-7 widened to double, not the double literal 1e-7: it
// survives a trip through float unchanged. It also keeps the distance above zero.
const ParamSettings kDistance
    = ParamSettings::genericParam("Distance", kUnitMetre, static_cast<double>(1e-7f), 60.0, 1.0, 1, true,
                                  defaultSteps(), false);
const ParamSettings kSpread = ParamSettings::genericParam("Spread", "", 0.1, 1.0, 0.1, 2, true, defaultSteps(), false);
const ParamSettings kAttenuationToggle = ParamSettings::toggleParam("ATTENUATION", true, true);
const ParamSettings kMinDistance
    = ParamSettings::genericParam("Min Distance", kUnitMetre, 0.1, 20.0, 1.0, 1, true, defaultSteps(), false);
const ParamSettings kMaxDistance
    = ParamSettings::genericParam("Max Distance", kUnitMetre, 1.0, 1000.0, 1000.0, 0, true, defaultSteps(), false);
const ParamSettings kFactor = ParamSettings::genericParam("Factor", "", 0.01, 10.0, 1.0, 2, true, defaultSteps(), false);
const ParamSettings kDopplerEnable = ParamSettings::toggleParam("DOPPLER", true, false);
const ParamSettings kDopplerLevel
    = ParamSettings::genericParam("Doppler Level", "", 0.1, 1.0, 0.1, 2, true, defaultSteps(), false);
const ParamSettings kRoomToggle = ParamSettings::toggleParam("ROOM", true, false);
// The step count is 3 instead of the default because the range 1 to 3 holds just three whole
// values: 1, 2 and 3.
const ParamSettings kRoomOrder = ParamSettings::genericParam("Reflection Order", "", 1.0, 3.0, 1.0, 0, true, 3, true);
const ParamSettings kRoomLevel = ParamSettings::decibelParam("Reflection Level", -96.0, 6.0, 0.0, true);
const ParamSettings kDirectionalToggle = ParamSettings::toggleParam("Directional Toggle", true, false);
const ParamSettings kSourceYaw = ParamSettings::centred180DegreeParam("Directional Source Yaw", true);
const ParamSettings kSourcePitch = ParamSettings::centred180DegreeParam("Directional Source Pitch", true);
const ParamSettings kEffectLevel = ParamSettings::genericParam("Directional Effect Level", kUnitMultiplier, 0.0, 1.0,
                                                               0.2, 1, true, defaultSteps(), false);
const ParamSettings kCoverageAngle = ParamSettings::ZeroTo360DegreeParam("Directional Coverage Angle", true, 150.01);
const ParamSettings kAmbiTitle = ParamSettings::titleParam("B-FORMAT");
const ParamSettings kAmbiRoll = ParamSettings::centred180DegreeParam("Source Roll", true);
const ParamSettings kAmbiPitch = ParamSettings::centred180DegreeParam("Source Pitch", true);
const ParamSettings kAmbiYaw = ParamSettings::centred180DegreeParam("Source Yaw", true);
const ParamSettings kAmbiEnvelopment
    = ParamSettings::genericParam("Envelopment", "", 0.0, 1.0, 0.1, 2, true, defaultSteps(), false);
const ParamSettings kUnusedParam = ParamSettings::genericParam("unused", "", 0.0, 1.0, 0.0, 1, true, defaultSteps(), false);
// Range of the video overlay's opacity; not a host parameter.
const ParamSettings kEquirectOpacity
    = ParamSettings::genericParam("Equirect Opacity", "%", 0.0, 100.0, 40.0, 0, false, defaultSteps(), false);

} // namespace ZEV

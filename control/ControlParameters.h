#pragma once
// Helmix's parameters, section titles and info lines. Names, ranges,
// defaults and the order of the host parameters are what hosts and saved
// projects know: never change them. The host index is the VST3 and LV2
// identity of a host parameter.
#include "framework/parameters/ParamSettings.h"

#include <array>

namespace ZEV {

const juce::String kMetreUnit = " m";

// Host parameters, in host order (ControlPlugin::Parameter).
const ParamSettings kRoomHeight = ParamSettings::genericParam(
    "Room Height", kMetreUnit, 1.0, 80.0, 12.0, 1, true, juce::AudioProcessor::getDefaultNumParameterSteps(), false);
const ParamSettings kRoomLength = ParamSettings::genericParam(
    "Room Length", kMetreUnit, 1.0, 80.0, 20.0, 1, true, juce::AudioProcessor::getDefaultNumParameterSteps(), false);
const ParamSettings kRoomWidth = ParamSettings::genericParam(
    "Room Width", kMetreUnit, 1.0, 80.0, 18.0, 1, true, juce::AudioProcessor::getDefaultNumParameterSteps(), false);
const ParamSettings kRoomAmp = ParamSettings::decibelParam("Room Amp", -96.0, 6.0, 0.0, true);
const ParamSettings kRoomHf = ParamSettings::genericParam(
    "Room HF", "", 0.0, 1.0, 0.8, 2, true, juce::AudioProcessor::getDefaultNumParameterSteps(), false);
const ParamSettings kListenerRoll = ParamSettings::centred180DegreeParam("Listener Roll", true);
const ParamSettings kListenerPitch = ParamSettings::centred180DegreeParam("Listener Pitch", true);
const ParamSettings kListenerYaw = ParamSettings::centred180DegreeParam("Listener Yaw", true);
const ParamSettings kOffFocusLevel = ParamSettings::decibelParam("Focus Level", -24.0, 0.0, 0.0, false);

const std::array<const ParamSettings*, 9> kControlHostParameters { &kRoomHeight, &kRoomLength, &kRoomWidth,
    &kRoomAmp, &kRoomHf, &kListenerRoll, &kListenerPitch, &kListenerYaw, &kOffFocusLevel };

// The processor's own parameters: never shown to the host, saved as the
// processor's own attributes.
const ParamSettings kFocusSize = ParamSettings::genericParam(
    "Focus Size", kDegreesChar, 40.0, 120.0, 90.0, 1, false, juce::AudioProcessor::getDefaultNumParameterSteps(), false);
const ParamSettings kFocusAzimuth = ParamSettings::centred180DegreeParam("Focus Azimuth", false);
const ParamSettings kFocusElevation = ParamSettings::centred90DegreeParam("Focus Elevation", false);
const ParamSettings kFocusEnabled = ParamSettings::toggleParam("MIX FOCUS", false, false);
const ParamSettings kFocusFollowHead = ParamSettings::toggleParam("Follow Head", false, true);
const ParamSettings kGetFromVideo = ParamSettings::toggleParam("GET FROM VIDEO", false, true);
const ParamSettings kSendTimecode = ParamSettings::toggleParam("Send Timecode", false, true);
const ParamSettings kDecodeBinaural = ParamSettings::toggleParam("Decode Binaural", false, true);

// Titles and texts of the editors.
const ParamSettings kRoomTitle = ParamSettings::titleParam("GLOBAL ROOM");
const ParamSettings kSettingsTitle = ParamSettings::titleParam("SETTINGS");
const ParamSettings kOffFocusLevelForSdk = ParamSettings::titleParam("Level For SDK");
const ParamSettings kFrameOffsetSeconds = ParamSettings::titleParam("Frame Delay Seconds");
const ParamSettings kFrameOffset = ParamSettings::genericParam("Frame Delay", "", -2147483648.0, 2147483647.0, 0.0, 0,
    false, juce::AudioProcessor::getDefaultNumParameterSteps(), false);
const juce::String kMixFocusInfoLine1 = "Focus effects are not baked into the mix. These parameters";
const juce::String kMixFocusInfoLine2 = "can be controlled from your app in real-time.";

} // namespace ZEV

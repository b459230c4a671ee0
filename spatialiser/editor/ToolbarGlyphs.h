#pragma once
#include <juce_graphics/juce_graphics.h>

// The toolbar icons of the panner view and the editor, drawn on a 24 x 24
// grid (the buttons scale them to fit).
namespace ZEV {
namespace Glyphs {

juce::Path opacity();
juce::Path gridOff();
juce::Path gridOn();
juce::Path tracker();
juce::Path zoomIn();
juce::Path zoomOut();
juce::Path arrange();
juce::Path twoDTo3D();
juce::Path rotation3d();
juce::Path popoutWindow();

} // namespace Glyphs

// Tooltips of the panner view's buttons (the breakout view uses them too).
const juce::String kTrackerTooltip = "Tracking";
const juce::String kOpacityTooltip = "Opacity";
const juce::String kGridTooltip = "Grid (Key: G)";
const juce::String kZoomInTooltip = "Zoom in";
const juce::String kZoomOutTooltip = "Zoom out";
const juce::String kArrangeTooltip = "Arrange sources";
const juce::String kSwitchTo3DTooltip = "Toggle between 2D/3D views";
const juce::String k3dRotationTooltip = "Rotate the viewing angle of the 3D view";
const juce::String kPopoutTooltip = "Breakout Video";
const juce::String kVRTooltip = "Toggle headset playback";
const juce::String kLoudnessVisTooltip = "Loudness visualization";

} // namespace ZEV

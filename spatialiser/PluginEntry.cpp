// Pannora's entry points: the processor's factory for the plug-in wrappers,
// and its editor. They sit above every folder of the plug-in: the processor
// (processor/) is below the editor (editor/) and does not include it.
#include "spatialiser/editor/PluginEditor.h"
#include "spatialiser/processor/PluginProcessor.h"

namespace ZEV {
namespace Audio {

// The editor comes with the views; until then hosts show their generic one.
juce::AudioProcessorEditor* ZEVSpatialiser::createEditor() { return new UI::ZEVSpatialiserEditor(*this); }

} // namespace Audio
} // namespace ZEV

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ZEV::Audio::ZEVSpatialiser(); }

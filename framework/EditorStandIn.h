#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {

// STAND-IN until the companion plug-ins get their own editors: JUCE's
// generic editor, listing the host parameters. Each plug-in's createEditor
// returns its real editor once that exists, and this class goes.
class EditorStandIn : public juce::GenericAudioProcessorEditor {
public:
    explicit EditorStandIn(juce::AudioProcessor& processor) : juce::GenericAudioProcessorEditor(processor) {}
};

} // namespace ZEV

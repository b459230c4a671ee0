#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {

// STAND-IN until Formshift gets its own editors: JUCE's
// generic editor, listing the host parameters. Its createEditor
// returns the real editor once that exists, and this class goes.
class EditorStandIn : public juce::GenericAudioProcessorEditor {
public:
    explicit EditorStandIn(juce::AudioProcessor& processor) : juce::GenericAudioProcessorEditor(processor) {}
};

} // namespace ZEV

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// A one-line label: "Arial" 13, white on transparent, no border.
class Label : public juce::Label {
public:
    Label(const juce::String& name = {}, const juce::String& text = {});
};

// A smaller grey label for hints; its editor takes several lines.
class InfoLabel : public juce::Label {
public:
    InfoLabel(const juce::String& name = {}, const juce::String& text = {});

protected:
    juce::TextEditor* createEditorComponent() override;
};

} // namespace ZEV

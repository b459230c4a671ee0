/*
 * Sets the fonts, colours and default sizes of the two text labels, and changes the editor that
 * InfoLabel opens.
 */
#include "framework/widgets/GuiLabel.h"

#include "framework/base/Colours.h"

namespace ZEV {

Label::Label(const juce::String& name, const juce::String& text) : juce::Label(name, text)
{
    setFont(juce::Font("Arial", 13.0f, juce::Font::plain));
    setColour(backgroundColourId, juce::Colours::transparentBlack);
    setColour(textColourId, juce::Colours::white);
    setBorderSize(juce::BorderSize<int>(0));
    setSize(350, 15);
}

InfoLabel::InfoLabel(const juce::String& name, const juce::String& text) : juce::Label(name, text)
{
    setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
    setColour(backgroundColourId, juce::Colours::transparentBlack);
    setColour(textColourId, Colours::DisabledText);
    setSize(350, 15);
}

// The base class builds the editor, and the label that asked for it owns it.
juce::TextEditor* InfoLabel::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setMultiLine(true);
    // Return now adds a line instead of ending the edit, which ends on loss of focus or with
    // Escape.
    editor->setReturnKeyStartsNewLine(true);
    return editor;
}

} // namespace ZEV

#pragma once
#include "framework/widgets/GuiLabel.h"

namespace ZEV {

// A label whose text wraps onto as many lines as its height holds, for
// notices longer than a card is wide.
class WrappingLabel : public Label {
public:
    using Label::Label;

    void paint(juce::Graphics& g) override
    {
        const juce::Font font = getFont();
        g.setFont(font);
        g.setColour(findColour(textColourId));
        const int lines = juce::jmax(1, static_cast<int>(static_cast<float>(getHeight()) / font.getHeight()));
        g.drawFittedText(getText(), getLocalBounds(), getJustificationType(), lines, 1.0f);
    }
};

} // namespace ZEV

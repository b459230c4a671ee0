#pragma once
#include "framework/widgets/GuiNumberInput.h"

#include <functional>

namespace ZEV {
namespace UI {

// Helmix's video frame offset as a timecode, "-HH:MM:SS:FF" at the frame
// rate it holds. Typed text with ":" is a timecode, other text a number of
// frames. Shows and takes nothing until it has a frame rate.
class FrameOffsetInput : public NumberInput {
public:
    // Where the offset (in frames) lives.
    struct Binding {
        std::function<double()> read;
        std::function<void(double)> write;
    };

    explicit FrameOffsetInput(Binding binding);

    float getFrameRate() const { return frameRate; }
    // Takes a new rate and shows the offset in it.
    void setFrameRate(float rate);
    void refreshText();

    void setTextInput(const juce::String& text, juce::NotificationType notification) override;
    void updateUiFromParameter() override;

    static juce::String frameRateText(float rate);
    static juce::String framesToTimecode(double frames, float rate);
    static double timecodeToFrames(const juce::String& text, float rate);

private:
    void labelTextChanged(juce::Label* changed) override;

    Binding binding;
    float frameRate = 0.0f;
};

} // namespace UI
} // namespace ZEV

/*
 * Turns an offset in frames into timecode text and typed text back into frames. An edit is parsed,
 * limited and written through the binding, then the field is filled again from the binding, so it
 * shows the stored value and not the typing.
 */
#include "control/FrameOffsetInput.h"

#include "control/ControlParameters.h"

#include <charconv>
#include <cmath>

namespace ZEV {
namespace UI {
namespace {

juce::String padded(long long number, int digits) { return juce::String(number).paddedLeft('0', digits); }

// The shortest text that reads back as the same float: "25", "29.97".
juce::String shortest(float value)
{
    char text[32];
    // to_chars writes no terminating zero, so the length is taken from the end pointer.
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    return juce::String(text, static_cast<size_t>(end - text));
}

} // namespace

FrameOffsetInput::FrameOffsetInput(Binding boundTo) : NumberInput(kFrameOffset.name), binding(std::move(boundTo))
{
    applySettings(kFrameOffset);
    roundToInt(false);
    // "-HH:MM:SS:FF" takes 12 characters, which leaves room for one extra digit.
    setInputRestrictions(13, ".-0123456789:");
    setLabelText(kFrameOffset.name);
}

void FrameOffsetInput::setFrameRate(float rate)
{
    frameRate = rate;
    setInfoText(frameRateText(rate));
    refreshText();
}

void FrameOffsetInput::refreshText()
{
    if (frameRate == 0.0f || !binding.read)
        return;
    // Calls the base version by name: the override below ignores its text and comes back here,
    // which would recurse without end.
    NumberInput::setTextInput(framesToTimecode(binding.read(), frameRate), juce::dontSendNotification);
}

void FrameOffsetInput::setTextInput(const juce::String&, juce::NotificationType) { refreshText(); }

void FrameOffsetInput::updateUiFromParameter()
{
    // Leaves the text alone while the user is typing.
    if (!isBeingEdited())
        refreshText();
}

juce::String FrameOffsetInput::frameRateText(float rate) { return shortest(rate) + " FPS"; }

juce::String FrameOffsetInput::framesToTimecode(double frames, float rate)
{
    double seconds = frames / rate;
    juce::String text;
    if (seconds < 0.0) {
        text = "-";
        // The sign is set aside so that the divisions and remainders below work on a positive
        // time.
        seconds = -seconds;
    }
    const auto hours = static_cast<long long>(seconds / 3600.0);
    const auto minutes = static_cast<long long>(seconds / 60.0) % 60;
    const auto wholeSeconds = static_cast<long long>(seconds) % 60;
    // Rounded, because 1510 frames at 25 give 60.4 s, whose fraction times 25 lands just under 10;
    // the result is 00:01:00:10.
    const auto frame = std::llround((seconds - std::trunc(seconds)) * rate);
    return text + padded(hours, 2) + ":" + padded(minutes, 2) + ":" + padded(wholeSeconds, 2) + ":"
        + padded(frame, 2);
}

double FrameOffsetInput::timecodeToFrames(const juce::String& text, float rate)
{
    if (!text.containsChar(':'))
        return text.getDoubleValue();
    juce::String rest = text;
    bool negative = false;
    while (rest.startsWithChar('-')) {
        negative = true;
        rest = rest.substring(1);
    }
    juce::StringArray fields;
    fields.addTokens(rest, ":", {});
    // Weights count from the right, so short entries work: "1:02:10" at 25 is 10 + 50 + 1500 =
    // 1560 frames. Fields beyond the fourth add nothing.
    const double weights[] = { 1.0, rate, rate * 60.0, rate * 3600.0 };
    double frames = 0.0;
    for (int fromRight = 0; fromRight < fields.size(); ++fromRight) {
        const double weight = fromRight < 4 ? weights[fromRight] : 0.0;
        frames += fields[fields.size() - 1 - fromRight].getFloatValue() * weight;
    }
    return negative ? -frames : frames;
}

void FrameOffsetInput::labelTextChanged(juce::Label*)
{
    if (frameRate == 0.0f)
        return;
    // Kept within the settings' range, which is what the page can carry.
    const double frames = juce::jlimit(kFrameOffset.minValue, kFrameOffset.maxValue,
                                       timecodeToFrames(getInputText(), frameRate));
    if (binding.write)
        binding.write(frames);
    refreshText();
}

} // namespace UI
} // namespace ZEV

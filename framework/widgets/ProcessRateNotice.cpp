/*
 * Warns when the host's sample rate differs from the one the shell runs at. The shell's callback
 * stores its rate in an atomic, and a timer compares that with the processor's rate every half
 * second, so the callback itself does no GUI work.
 */
#include "framework/widgets/ProcessRateNotice.h"

#include "framework/base/Colours.h"

#include "shell/ZEV_PluginShell.h"

namespace ZEV {
namespace {

// 48000 -> "48 kHz", 44100 -> "44.1 kHz".
juce::String kiloHertz(double rate)
{
    juce::String number(rate / 1000.0, 3);
    // The three decimals put a dot before these zeros, so 100000 Hz goes from "100.000" to "100."
    // and keeps its own zeros.
    while (number.endsWithChar('0'))
        number = number.dropLastCharacters(1);
    if (number.endsWithChar('.'))
        number = number.dropLastCharacters(1);
    return number + " kHz";
}

} // namespace

ProcessRateNotice::ProcessRateNotice(const juce::AudioProcessor& owner)
    : processor(owner),
      rateWatch(PluginShell::get(), [this](PluginShellClient::Data&& data) { processRate.store(data.sampleRate); })
{
    setInterceptsMouseClicks(false, false);
    refresh();
    startTimer(500);
}

ProcessRateNotice::~ProcessRateNotice() { stopTimer(); }

juce::String ProcessRateNotice::textFor(double hostRate, double processRate)
{
    // The stored rate is a float, so the host's double is narrowed too; equal fractional rates
    // could otherwise look different.
    if (hostRate <= 0.0 || processRate <= 0.0 || static_cast<float>(hostRate) == static_cast<float>(processRate))
        return {};
    return "All instances run at " + kiloHertz(processRate) + ",\nnot at this host's " + kiloHertz(hostRate);
}

void ProcessRateNotice::refresh()
{
    const juce::String now = textFor(processor.getSampleRate(), processRate.load());
    setVisible(now.isNotEmpty());
    if (now != text) {
        text = now;
        repaint();
    }
}

void ProcessRateNotice::paint(juce::Graphics& g)
{
    g.setFont(juce::Font(11.0f));
    g.setColour(Colours::PrimaryFive);
    g.drawFittedText(text, getLocalBounds(), juce::Justification::centred, 2, 0.8f);
}

} // namespace ZEV

#pragma once
#include <juce_core/juce_core.h>

// A logger that writes each message as a line on standard output.
class ConsoleLogger : public juce::Logger {
public:
    void logMessage(const juce::String& message) override;
};

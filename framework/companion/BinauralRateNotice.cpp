#include "framework/companion/BinauralRateNotice.h"

#include "framework/base/ConsoleLogger.h"

#include <cstdio>

namespace ZEV {

namespace {

// The rate as the host set it: whole hertz without a fraction, else with
// the digits it has (44099.5).
juce::String hertz(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", rate);
    return text;
}

} // namespace

bool hasBinauralFilters(double hostRate)
{
    const float rate = binauralRendererRate(hostRate);
    return rate == 44100.0f || rate == 48000.0f || rate == 96000.0f || rate == 192000.0f;
}

bool BinauralRateNotice::prepare(double sampleRate)
{
    const bool unsupported = !hasBinauralFilters(sampleRate);
    if (applying.exchange(unsupported) == unsupported)
        return false;
    if (unsupported)
        ConsoleLogger().logMessage(juce::String(name) + ": " + kBinauralRateNotice + " It runs at "
                                   + hertz(sampleRate) + " Hz.");
    return true;
}

} // namespace ZEV

#include "framework/companion/BinauralRateNotice.h"

#include "framework/base/ConsoleLogger.h"

namespace ZEV {

bool hasBinauralFilters(double sampleRate)
{
    const float rate = static_cast<float>(sampleRate);
    return rate == 44100.0f || rate == 48000.0f || rate == 96000.0f || rate == 192000.0f;
}

bool BinauralRateNotice::prepare(double sampleRate)
{
    const bool unsupported = !hasBinauralFilters(sampleRate);
    if (applying.exchange(unsupported) == unsupported)
        return false;
    if (unsupported)
        ConsoleLogger().logMessage(juce::String(name) + ": " + kBinauralRateNotice + " It runs at "
                                   + juce::String(juce::roundToInt(sampleRate)) + " Hz.");
    return true;
}

} // namespace ZEV

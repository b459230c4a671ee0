#pragma once
// Formshift's input formats and output types, their channel counts and the
// list indices the web page shows them under. No JUCE here.
#include "engine/core/Zv_AmbisonicsFormat.h"

#include <optional>

namespace ZEV {

// What the host hands Formshift. Stored as int: a restored state may hold
// any value, which the block-time fallbacks absorb.
enum class InputFormat : int {
    EightChannel = 1, // "Ambiora 8 channel", the engine's hybrid format
    AmbiX2nd = 2,
    AmbiX3rd = 3,
    None = 4, // too few channels
};

// What Formshift delivers.
enum class OutputType : int {
    Binaural = 1,
    AmbiX1st = 2,
    FiveChannel = 3, // speaker output; reachable only from a restored state
    SevenChannel = 4, // reachable only from a restored state
    EightChannel = 5,
    AmbiX2nd = 6,
    AmbiX3rd = 7,
    None = 8, // too few channels
};

namespace Formats {

// Channel counts; 0 for a value without one.
constexpr int channelsOfInput(int input)
{
    return input == 1 ? 8 : input == 2 ? 9 : input == 3 ? 16 : 0;
}

constexpr int channelsOfOutput(int output)
{
    constexpr int counts[] = { 0, 2, 4, 5, 7, 8, 9, 16, 0 };
    return output >= 1 && output <= 8 ? counts[output] : 0;
}

// The ambisonic format an input carries; None for 4 and unknown values.
constexpr AmbisonicsFormat ambisonicsFormatOfInput(int input)
{
    return input == 1 ? AmbisonicsFormat::Hybrid
        : input == 2  ? AmbisonicsFormat::AmbiX2nd
        : input == 3  ? AmbisonicsFormat::AmbiX3rd
                      : AmbisonicsFormat::None;
}

// Page list indices (keys 10 and 9); 0 for a value the page does not list.
constexpr int inputToUiValue(int input) { return input == 1 ? 2 : input == 3 ? 1 : 0; }

constexpr int outputToUiValue(int output)
{
    switch (output) {
    case 2: return 1;
    case 5: return 4;
    case 6: return 2;
    case 7: return 3;
    default: return 0;
    }
}

// Page index to value: an input index the page does not list is ignored,
// an output index it does not list means binaural.
constexpr std::optional<int> inputFromUiIndex(int index)
{
    switch (index) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 1;
    default: return std::nullopt;
    }
}

constexpr int outputFromUiIndex(int index)
{
    switch (index) {
    case 1: return 2;
    case 2: return 6;
    case 3: return 7;
    case 4: return 5;
    default: return 1;
    }
}

// The input a block of numChannels can carry: the chosen one when it fits,
// else the largest that does. A value without channels (None, or unknown
// from a restored state) always "fits" and is kept: such blocks pass through.
constexpr int inputSupportedByChannelCount(int numChannels, int input)
{
    if (numChannels >= channelsOfInput(input))
        return input;
    return numChannels > 15 ? 3 : numChannels > 8 ? 2 : numChannels == 8 ? 1 : 4;
}

// Likewise for the output.
constexpr int outputSupportedByChannelCount(int numChannels, int output)
{
    if (numChannels >= channelsOfOutput(output))
        return output;
    return numChannels > 15 ? 7 : numChannels > 8 ? 6 : numChannels == 8 ? 5 : 8;
}

} // namespace Formats
} // namespace ZEV

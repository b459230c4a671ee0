#pragma once
#include "engine/core/Zv_Types.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace ZEV {

// What the input channels carry. The values are stored in saved states and
// sent to the UI server: never renumber.
enum InputTypes : int {
    Left = 0,
    Right = 1,
    Mixdown = 2,
    BFormatFuMa1st = 3,
    Stereo = 4,
    Quad = 5, // 4.0
    FivePointZero = 6,
    SixPointZero = 7,
    SevenPointZero = 8,
    BFormatAmbiX1st = 9,
    BFormatAmbiX2nd = 10,
    BFormatAmbiX3rd = 11,
};

struct InputInfo {
    InputTypes type;
    int uiIndex; // place in the selector, 0-based
    juce::String name;
};

// Selector order; an item's id is uiIndex + 1.
const std::array<InputInfo, 12> InputTypesWithInfo { {
    { Left, 0, "Left" },
    { Right, 1, "Right" },
    { Mixdown, 2, "Mixdown" },
    { BFormatFuMa1st, 3, "B-format (1st Order FuMa)" },
    { BFormatAmbiX1st, 4, "B-format (1st Order ambiX)" },
    { Stereo, 5, "Stereo" },
    { Quad, 6, "4.0" },
    { FivePointZero, 7, "5.0" },
    { SixPointZero, 8, "6.0" },
    { SevenPointZero, 9, "7.0" },
    { BFormatAmbiX2nd, 10, "B-format (2nd Order ambiX)" },
    { BFormatAmbiX3rd, 11, "B-format (3rd Order ambiX)" },
} };

// Where the arrange command puts the sources of a channel bed: one position
// per source in source order (elevation 0, distance 1 m); none for B-format
// and for values outside the table.
inline std::vector<Aed> getVirtualSpeakerLayout(int type)
{
    auto ring = [](std::initializer_list<float> azimuths) {
        std::vector<Aed> positions;
        for (float azimuth : azimuths)
            positions.push_back(Aed { azimuth, 0.0f, 1.0f });
        return positions;
    };
    switch (type) {
    case Left:
    case Right:
    case Mixdown:
        return ring({ 0.0f });
    case Stereo:
        return ring({ -45.0f, 45.0f });
    case Quad:
        return ring({ -45.0f, 45.0f, -135.0f, 135.0f });
    case FivePointZero:
        return ring({ -30.0f, 0.0f, 30.0f, -110.0f, 110.0f });
    case SixPointZero:
        return ring({ -30.0f, 0.0f, 30.0f, -90.0f, 90.0f, 180.0f });
    case SevenPointZero:
        return ring({ -30.0f, 0.0f, 30.0f, -90.0f, 90.0f, -150.0f, 150.0f });
    default:
        return {};
    }
}

} // namespace ZEV

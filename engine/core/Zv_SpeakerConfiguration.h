#pragma once
#include <cstdint>

namespace ZEV {

// Direction sets the engine decodes, analyses and pans on.
enum class SpeakerConfiguration : int32_t {
    Layout18 = 0,       // 18 speakers, with 32 VBAP triangles
    Layout29 = 1,       // 29 speakers
    Layout5_0_1_1 = 2,  // L, R, C, Ls, Rs, top, bottom
    Icosahedron42 = 3,  // vertices of the once-subdivided icosahedron
    Icosahedron162 = 4, // vertices of the twice-subdivided icosahedron
    Axes6 = 5,          // +x, -x, +y, -y, +z, -z
};

constexpr int kNumSpeakerConfigurations = 6;
constexpr int kSpeakerCounts[kNumSpeakerConfigurations] = { 18, 29, 7, 42, 162, 6 };

// Direction count of a configuration; 0 for a value outside 0..5.
constexpr int getSpeakerCount(SpeakerConfiguration configuration)
{
    auto const index = static_cast<uint32_t>(configuration);
    return index < static_cast<uint32_t>(kNumSpeakerConfigurations) ? kSpeakerCounts[index] : 0;
}

} // namespace ZEV

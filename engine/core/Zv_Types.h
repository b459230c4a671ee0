#pragma once
#include <cstdint>

namespace ZEV {

// Engine frame: +X right, +Y up, +Z forward (left-handed).
struct ZvVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Rotation quaternion, scalar part last; identity is {0, 0, 0, 1}.
struct ZvQuat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// Azimuth and elevation in degrees, distance in engine units.
struct Aed {
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 0.0f;
};

// A playback position: samples and the rate they count at.
struct Duration {
    int64_t samples = 0;
    int32_t sampleRate = 0;
    double seconds() const { return sampleRate > 0 ? double(samples) / double(sampleRate) : 0.0; }
};

} // namespace ZEV

#pragma once
#include <memory>

#include "engine/core/Zv_FloatBuffer.h"

namespace ZEV {

// Head-related impulse responses on a grid of 91 x 180 directions, two
// degrees apart, computed at run time by a subclass, one direction at a time.
// Row r (0..90) is elevation -90 + 2r, column c (0..179) azimuth -180 + 2c;
// direction 180 r + c holds numTaps floats from index (180 r + c) numTaps.
// Written once by generate, then read by any number of threads.
class HrtfTableBase {
public:
    static constexpr int kRows = 91;
    static constexpr int kColumns = 180;
    static constexpr int kDirections = kRows * kColumns;
    static constexpr int kFrontIndex = 45 * kColumns + 90; // azimuth 0, elevation 0

    explicit HrtfTableBase(int numTaps);
    virtual ~HrtfTableBase();
    HrtfTableBase(HrtfTableBase const&) = delete;
    HrtfTableBase& operator=(HrtfTableBase const&) = delete;

    // Scales the tap count held by rate / 44.1 kHz (the constructor's count is
    // the one for 44.1 kHz, so a table is generated once) and computes every
    // direction. Runs on the preparing thread, never on the audio thread.
    void generate(float sampleRate);
    // Taps of the grid direction (degrees, halved toward zero); null until
    // generated. The caller keeps azimuth in -180..179, elevation in -90..90.
    float const* getCoefficients(int azimuth, int elevation) const;
    // Marks the table as not generated; the memory stays.
    void destroy();

    // Writes the numTaps taps of one direction (degrees) to out.
    virtual void generateCoefficients(float azimuth, float elevation, float sampleRate, int numTaps,
        float* out) const = 0;

    int numTaps;
    bool generated = false;
    float sampleRate = 0.0f;
    std::unique_ptr<FloatBuffer> coefficients;
};

} // namespace ZEV

#pragma once
#include <memory>

#include "engine/core/Zv_SmoothIIR.h"

namespace ZEV {

// One gliding first-order section per ear, as the head model's shadow and
// delay filters use them: coefficients glide over 2 ms, jumps larger than
// the threshold over 100 ms; without interpolation they apply at once.
class EarFilterPair {
public:
    EarFilterPair(float sampleRate, float jumpThreshold, bool interpolate);

    // Each array holds a0, a1, b0, b1.
    void setEarCoeffs(float const* left, float const* right);
    // Filters both blocks in place.
    void process(float* left, float* right, int numFrames);

    bool interpolate;
    std::unique_ptr<DSP::SmoothIIR> leftFilter;
    std::unique_ptr<DSP::SmoothIIR> rightFilter;
};

} // namespace ZEV

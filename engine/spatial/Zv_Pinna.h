#pragma once
#include "engine/core/Zv_Fir.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/spatial/Zv_HrtfTable.h"

namespace ZEV {

// The outer ear: an FIR filter whose taps are the table's impulse response
// of the current direction, snapped toward 0 on the two-degree grid. The
// table is not owned and must outlive the Pinna.
class Pinna {
public:
    // Takes the table's current tap count; starts with the taps of azimuth 0,
    // elevation 0 (all zero while the table is not generated).
    explicit Pinna(HrtfTableBase const& table);

    // Degrees. The new taps apply from the next process call.
    void setAziEle(float azimuth, float elevation);
    // Filters in place.
    void process(float* buffer, int numFrames);
    // Clears the filter history.
    void resetStateBuffers();

    // Index of the grid direction that setAziEle reads.
    static int gridIndex(float azimuth, float elevation);

    HrtfTableBase const& table;
    SIMD::Fir fir;
    FloatBuffer taps;

private:
    void loadTaps(int directionIndex);
};

} // namespace ZEV

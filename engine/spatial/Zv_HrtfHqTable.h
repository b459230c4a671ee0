#pragma once
#include "engine/spatial/Zv_HrtfTable.h"

namespace ZEV {

// HRTF table of 91 taps at 44.1 kHz (scaled with the rate): five pinna
// echoes of the unfolded azimuth plus a shoulder echo, a band-limiting pass
// at four times the rate, a compensation filter and unit gain at 0 Hz. Front
// and back differ, and so do left and right.
class HrtfHqTable : public HrtfTableBase {
public:
    HrtfHqTable();
    ~HrtfHqTable() override;

    void generateCoefficients(float azimuth, float elevation, float sampleRate, int numTaps,
        float* out) const override;

    // Tap of the shoulder echo for numTaps taps (at most numTaps - 1).
    static int shoulderTap(float azimuth, float elevation, float sampleRate, int numTaps);

    static float const downsample_fir[51];         // lowpass before decimation by 4
    static float const compensation_filter_44[61]; // compensation, at every rate
};

} // namespace ZEV

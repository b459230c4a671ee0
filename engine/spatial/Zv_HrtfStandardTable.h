#pragma once
#include "engine/spatial/Zv_HrtfTable.h"

namespace ZEV {

// HRTF table of 32 taps at 44.1 kHz (scaled with the rate): five pinna
// echoes of the folded azimuth, a timbre-correction filter and a
// band-limiting pass at four times the rate. Left-right and front-back
// symmetric.
class HrtfStandardTable : public HrtfTableBase {
public:
    HrtfStandardTable();
    ~HrtfStandardTable() override;

    void generateCoefficients(float azimuth, float elevation, float sampleRate, int numTaps,
        float* out) const override;

    static float const pin_upfir[15];                 // interpolation to the 4x rate
    static float const (&pin_downfir)[51];            // lowpass before decimation by 4 (the high-quality one)
    static float const pTimbreCorrectionCoeffs44[27]; // timbre correction below 48 kHz
    static float const pTimbreCorrectionCoeffs48[30]; // timbre correction at 48 kHz and above
    static float const pFirstLowpass[41];             // band limit below 44.1 kHz
};

} // namespace ZEV

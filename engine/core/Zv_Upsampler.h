#pragma once
#include <memory>

#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_Fir.h"

namespace ZEV {

// Raises the rate of a mono block by 1, 2 or 4 with a 41-tap linear-phase
// interpolator (20 samples of delay at the raised rate), so that peaks
// between samples become visible. Any other ratio throws std::runtime_error.
class Upsampler {
public:
    Upsampler(int ratio, int bufferSize);

    // Writes ratio * numFrames samples; 0 <= numFrames <= bufferSize.
    void process(float* out, float const* in, int numFrames);
    int getSampleDelay() const { return 20; }
    int getRatio() const { return ratio; }

    static constexpr int kNumTaps = 41;

private:
    bool bypass;
    std::unique_ptr<FIR> fir;
    int ratio;
    float const* taps;
    FloatBuffer stuffed;
    float taps4[kNumTaps];
    float taps2[kNumTaps];
};

} // namespace ZEV

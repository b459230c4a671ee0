#pragma once
#include <memory>

#include "engine/core/Zv_GainRamp.h"
#include "engine/spatial/Zv_Panner.h"

namespace ZEV {

// Constant-power sine pan between output channels 0 and 1 from the azimuth
// alone; the rear half folds onto the front.
class StereoPanner : public Panner {
public:
    // halfRate halves the block length (and the rate of the fade length).
    // A block length below 1 throws BufferSizeException.
    StereoPanner(float sampleRate, int bufferSize, bool halfRate);
    ~StereoPanner() override;

    // Needs output channels 0 and 1; numFrames at most bufferSize.
    int process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel) override;
    // The elevation has no effect.
    void setAziEle(float azimuth, float elevation) override;
    void setSpread(float spread) override {}

    // panPosition 0 is fully channel 0, 1 fully channel 1.
    void calcGains(float panPosition);
    static float panPositionOf(float azimuth);

    std::unique_ptr<DSP::GainRamp> leftRamp;
    std::unique_ptr<DSP::GainRamp> rightRamp;
    float leftGain = 1.0f;
    float rightGain = 1.0f;
};

} // namespace ZEV

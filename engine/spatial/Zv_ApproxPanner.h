#pragma once
#include <memory>

#include "engine/spatial/Zv_HeadShadow.h"
#include "engine/spatial/Zv_Panner.h"

namespace ZEV {

// Binaural approximation without a table: the head shadow alone, left ear on
// output channel 0 and right ear on channel 1.
class ApproxPanner : public Panner {
public:
    // halfRate: the panner runs at half the rate on blocks of half the length.
    // interpolate: the shadow filters glide between coefficient sets.
    ApproxPanner(float sampleRate, int bufferSize, bool halfRate, bool interpolate);
    ~ApproxPanner() override;

    // Writes output channels 0 and 1; any block length.
    int process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel) override;
    void setAziEle(float azimuth, float elevation) override;
    void setSpread(float) override {}
    void setHeadSize(float size);

    float azimuth = 0.0f;
    float elevation = 0.0f;
    std::unique_ptr<HeadShadow> headShadow;
};

} // namespace ZEV

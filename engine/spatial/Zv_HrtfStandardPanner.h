#pragma once
#include <memory>

#include "engine/spatial/Zv_HeadShadow.h"
#include "engine/spatial/Zv_Itd.h"
#include "engine/spatial/Zv_Panner.h"
#include "engine/spatial/Zv_Pinna.h"

namespace ZEV {

class SharedDataImpl;

// Binaural panner that filters once with the standard table's response of
// the source direction (after a level correction chosen by the rate), copies
// it to both ears and lets head shadow and interaural delay make them differ.
// Left ear on output channel 0, right ear on channel 1.
class HrtfStandardPanner : public Panner {
public:
    // Reads the standard table at the rate (or at half of it with halfRate)
    // from sharedData, which must outlive the panner. A null sharedData or a
    // table that was not generated throws HrtfTableNotGeneratedException.
    HrtfStandardPanner(float sampleRate, int bufferSize, SharedDataImpl* sharedData, bool halfRate,
        bool interpolate);
    ~HrtfStandardPanner() override;

    // Writes output channels 0 and 1; any block length.
    int process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel) override;
    void setAziEle(float azimuth, float elevation) override;
    void setSpread(float) override {}
    void setHeadSize(float size);

    // Input gain for the panner's own rate: 1.0 for rates without a correction.
    static float rateGainFor(float rate);

    float azimuth = 0.0f;
    float elevation = 0.0f;
    float rateGain = 1.0f;
    std::unique_ptr<HeadShadow> headShadow;
    std::unique_ptr<Itd> itd;
    std::unique_ptr<Pinna> pinna;
};

} // namespace ZEV

#pragma once
#include <memory>

#include "engine/spatial/Zv_HeadShadow.h"
#include "engine/spatial/Zv_Itd.h"
#include "engine/spatial/Zv_Panner.h"
#include "engine/spatial/Zv_Pinna.h"

namespace ZEV {

class SharedDataImpl;

// Binaural panner with head shadow, interaural delay and one pinna filter
// per ear from the high-quality table (the right ear reads it at the negated
// azimuth). Left ear on output channel 0, right ear on channel 1.
class HrtfHqPanner : public Panner {
public:
    // Reads the high-quality table at the rate (or at half of it with
    // halfRate) from sharedData, which must outlive the panner. A null
    // sharedData or a table that was not generated throws
    // HrtfTableNotGeneratedException.
    HrtfHqPanner(float sampleRate, int bufferSize, SharedDataImpl* sharedData, bool halfRate, bool interpolate);
    ~HrtfHqPanner() override;

    // Writes output channels 0 and 1; any block length.
    int process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel) override;
    void setAziEle(float azimuth, float elevation) override;
    void setSpread(float) override {}
    void setHeadSize(float size);

    float azimuth = 0.0f;
    float elevation = 0.0f;
    std::unique_ptr<HeadShadow> headShadow;
    std::unique_ptr<Pinna> leftPinna;
    std::unique_ptr<Pinna> rightPinna;
    std::unique_ptr<Itd> itd;
};

} // namespace ZEV

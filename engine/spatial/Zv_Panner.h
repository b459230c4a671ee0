#pragma once
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_CrossFader.h"

namespace ZEV {

// Turns one mono channel into the output channels of one rendering format
// for one direction. The cross-fader lets an owner fade one panner out while
// its replacement fades in; process never consults it. Per block the owner
// calls checkDspState(isDspStateActive(), n), then, only while isRunning(),
// process and applyXFadeGain; otherwise it zeroes the output itself.
class ZEV_EXPORT Panner {
public:
    virtual ~Panner();
    // Replaces the served output channels with numFrames rendered frames of
    // channel inputChannel of in. 0, or -2 for a null input or output channel.
    virtual int process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel) = 0;
    // Degrees.
    virtual void setAziEle(float azimuth, float elevation) = 0;
    virtual void setSpread(float spread) = 0;

    void toggleDspState(bool on) { crossFader.toggleDspState(on); }
    bool isDspStateActive() const { return crossFader.isDspStateActive(); }
    bool isRunning() const { return crossFader.isRunning(); }
    void checkDspState(bool on, int numFrames) { crossFader.checkDspState(on, numFrames); }
    void applyXFadeGain(AudioBufferList& out, int numChannels, int numFrames)
    {
        crossFader.applyXFadeGain(out, numChannels, numFrames);
    }

    int bufferSize = 0; // frames per block at the panner's own rate
    CrossFader crossFader;

protected:
    Panner() = default;
    // 100 ms of samples at the processing rate, at least 1.
    static int crossFadeRampLength(float rate);
};

} // namespace ZEV

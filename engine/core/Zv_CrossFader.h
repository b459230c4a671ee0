#pragma once
#include "engine/core/Zv_Export.h"

namespace ZEV {

struct AudioBufferList;

// Fades a processor in or out in straight steps of one block, so that one
// panner can replace another without a click. The gain is constant within
// a block.
class ZEV_EXPORT CrossFader {
public:
    CrossFader() = default;

    // Fade length in samples; callers pass at least 1.
    void setStateRampTime(int rampLength);
    // Sets the target state and restarts the fade from silence (on) or from
    // full level (off); gain and running follow at the next checkDspState.
    void toggleDspState(bool on);
    bool isDspStateActive() const { return active; }
    bool isRunning() const { return running; }
    // Moves the fade by one block of numFrames towards on or off.
    void checkDspState(bool on, int numFrames);
    // Scales the first numFrames samples of the first numChannels channels.
    void applyXFadeGain(AudioBufferList& list, int numChannels, int numFrames);

    int rampLength = 0;
    bool active = false;
    int counter = 0; // kept within 0 .. rampLength
    float gain = 0.0f;
    bool running = false;
    float inverseRampLength = 0.0f;
};

} // namespace ZEV

#pragma once
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Renders a multichannel loudspeaker feed for headphones: input channel s
// drives virtual speaker s of a layout, rendered to both ears from the
// direction in which the head sees it and attenuated by its distance; all
// speakers are summed into one equalised stereo pair.
class ZEV_EXPORT SpeakerArray {
public:
    virtual ~SpeakerArray();

    // in needs a channel per speaker, out at least two; numFrames at most the
    // block size the array was built for. Clears every channel of out, then
    // writes the stereo sum into channels 0 and 1 (left and right ear).
    virtual void processSpeakers(AudioBufferList const& in, AudioBufferList& out, int numFrames) = 0;
    // Head position in the engine frame (x right, y up, z forward), in caller
    // units; kept within 0.8 of the centre of the unit-radius array.
    virtual void updateListenerHeadPosition(ZvVector position) = 0;
    // Inverse-distance rolloff of every speaker.
    virtual void setAttenuation(float minDistance, float maxDistance, float rolloffFactor) = 0;
    // Gain of every speaker, ramped over the next block.
    virtual void setGain(float gain) = 0;
    virtual int getNumOfSpeakers() const = 0;
};

} // namespace ZEV

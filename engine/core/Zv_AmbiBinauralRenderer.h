#pragma once
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"

namespace ZEV {

// Renders a second-order (9-channel) or third-order (16-channel) ambiX mix
// to binaural stereo for headphones.
class ZEV_EXPORT AmbiBinauralRenderer {
public:
    virtual ~AmbiBinauralRenderer();

    // Writes the two ears to out.channels[0] (left) and [1] (right); every
    // channel of out is zeroed over out.numFrames first. Always returns 0.
    // in carries at least 9 (format 5) or 16 (format 7) channels, out at
    // least 2, and numFrames is 0 or more; a block longer than the block size
    // it was built for is rendered in pieces of that size.
    virtual int process(AudioBufferList const& in, AudioBufferList& out, int numFrames) = 0;

    // Accepts AmbiX2nd (5) and AmbiX3rd (7); any other format returns -12 and
    // keeps the current one. Takes effect at the next process call.
    virtual int setAmbisonicsFormat(AmbisonicsFormat format) = 0;
};

} // namespace ZEV

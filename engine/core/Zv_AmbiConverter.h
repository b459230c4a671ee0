#pragma once
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"

namespace ZEV {

// Converts an ambisonic signal between the engine's hybrid layout, FuMa and
// ambiX, and between orders, with per-order weights (cross-order gain).
class ZEV_EXPORT AmbiConverter {
public:
    virtual ~AmbiConverter();
    // Rebuilds the conversion; 0 on success or when nothing changed, -12 for
    // a format it cannot handle or an unsupported pair (the previous
    // conversion then stays in place). Never throws for a bad format.
    virtual int setConversion(AmbisonicsFormat in, AmbisonicsFormat out, bool reorderInput) = 0;
    // Writes output channels 0 .. output channels - 1; the lists must not
    // share buffers. Returns 0.
    virtual int process(AudioBufferList const& in, AudioBufferList& out, int numFrames) = 0;
    // Order 1 is scaled by the gain, order 2 by its square.
    virtual void setCrossOrderGain(float gainDb) = 0;
    virtual AmbisonicsFormat getInputFormat() const = 0;
    virtual AmbisonicsFormat getOutputFormat() const = 0;
};

} // namespace ZEV

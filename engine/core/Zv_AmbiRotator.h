#pragma once
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Rotates an ambisonic sound field by a quaternion. ambiX fields get the
// full spherical-harmonic rotation, cross-faded over each block; the
// engine's hybrid field is only turned about the vertical axis.
class ZEV_EXPORT AmbiRotator {
public:
    virtual ~AmbiRotator();
    // Only the last call before a block counts.
    virtual void setRotation(ZvQuat q) = 0;
    // Hybrid format only (else -12); 13 for a list with fewer than 8 channels.
    virtual int processYawRotationInPlace(AudioBufferList& list, int numFrames) = 0;
    // ambiX second and third order, and the hybrid format; -12 for any other
    // format. The lists must not share buffers.
    virtual int processRotation(AudioBufferList& out, AudioBufferList const& in, int numFrames) = 0;
};

} // namespace ZEV

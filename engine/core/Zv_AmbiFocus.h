#pragma once
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Emphasises one direction of an ambisonic field: the whole field is
// lowered to an off-focus level and a beam formed towards the focus is
// encoded back there. One square matrix per setting; for binaural output a
// separate step dulls the far ear when the focus lies to one side.
class ZEV_EXPORT AmbiFocus {
public:
    virtual ~AmbiFocus();
    // out = focus matrix x in; the lists must not share buffers. Returns 0.
    virtual int processFocus(AudioBufferList& out, AudioBufferList const& in, int numFrames) = 0;
    // Far-ear low-pass on channels 0 (left) and 1 (right). Returns 0.
    virtual int processStereoPostRenderer(AudioBufferList& stereo, int numFrames) = 0;
    // Degrees; the off-focus level is clamped to -24..0 dB, the width to 40..140.
    virtual void setFocusAziEle(float azimuthDeg, float elevationDeg, float offFocusDb, float widthDeg) = 0;
    // Angles about x, y and z in radians.
    virtual void setFocusRPY(float angleX, float angleY, float angleZ, float offFocusDb, float widthDeg) = 0;
    virtual void setFocusQuat(ZvQuat q, float offFocusDb, float widthDeg) = 0;

    static float getOffFocusMinDecibel() { return -24.0f; }
    static float getOffFocusMaxDecibel() { return 0.0f; }
    static float getAlphaMinDegrees() { return 40.0f; }
    static float getAlphaMaxDegrees() { return 140.0f; }
};

} // namespace ZEV

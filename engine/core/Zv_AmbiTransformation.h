#pragma once
#include <cstdint>

#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Format conversion, sound-field rotation and directional focus of an
// ambisonic mix as one matrix (focus x rotation x conversion), cross-faded
// over each block from the matrix the previous block ended on.
//
// Each setter changes its part at once; with recompute false the combined
// matrix is rebuilt only by a later setter whose flag is true, so several
// changes cost one rebuild.
class ZEV_EXPORT AmbiTransformation {
public:
    virtual ~AmbiTransformation();
    // The lists must hold at least getNumMatrixRows() output and
    // getNumMatrixColumns() input channels and must not share buffers.
    virtual void process(AudioBufferList& out, AudioBufferList const& in, int numFrames) = 0;
    virtual void setRotation(ZvQuat q, bool recompute) = 0;
    virtual void setFocusAziEle(float azimuthDeg, float elevationDeg, float offFocusDb, float widthDeg, bool recompute) = 0;
    virtual void setFocusRPY(float angleX, float angleY, float angleZ, float offFocusDb, float widthDeg, bool recompute) = 0;
    virtual void setFocusQuat(ZvQuat q, float offFocusDb, float widthDeg, bool recompute) = 0;
    // Has no effect.
    virtual void setXYZOffset(float x, float y, float z, bool recompute) = 0;
    virtual void setEnvelopmentLevel(float level, bool recompute) = 0;
    virtual uint64_t getNumMatrixRows() const = 0;
    virtual uint64_t getNumMatrixColumns() const = 0;
    // 0 outside the matrix.
    virtual float getMatrixValue(unsigned long row, unsigned long column) const = 0;

    // Builds a transformation; engine exceptions propagate.
    static AmbiTransformation* create(AmbisonicsFormat in, AmbisonicsFormat out, float sampleRate, int bufferSize);
};

} // namespace ZEV

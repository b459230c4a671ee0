#pragma once
#include "engine/core/Zv_AnalysisType.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Per-direction level of an ambisonic mix: decodes each block onto the
// directions of a SpeakerConfiguration and publishes the RMS of every
// direction over the block. The published values may be read from another
// thread; each is a whole float of some block.
class ZEV_EXPORT AmbiAnalysis {
public:
    virtual ~AmbiAnalysis() = default;

    // Always returns 0. A block longer than the block size it was built with
    // is decoded in pieces of that size and measured as one block.
    virtual int process(AudioBufferList const& in, int numFrames) = 0;
    // Any type other than AnalysisType::Rms freezes the published values.
    virtual void setAnalysisType(AnalysisType type) = 0;
    virtual AnalysisType getAnalysisType() const = 0;
    virtual int getNumVertices() const = 0;
    // Direction of a vertex in the engine frame (x right, y up, z front). No bounds test.
    virtual ZvVector getVertexCoords(int vertex) const = 0;
    // Copies getNumVertices() values into out.
    virtual void getVertexPowerValues(float* out) const = 0;
};

} // namespace ZEV

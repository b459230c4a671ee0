#pragma once
#include "engine/core/Zv_AmbiBinauralRenderer.h"
#include "engine/core/Zv_AmbiSphericalConvolution.h"

namespace ZEV {

// Both orders are prepared at construction, so switching between formats 5
// and 7 allocates nothing. A sample rate without a filter set renders silence.
class AmbiBinauralRendererImpl : public AmbiBinauralRenderer {
public:
    // The format is stored unchecked: one other than 5 or 7 renders silence.
    // A buffer size below 1 throws BufferSizeException.
    AmbiBinauralRendererImpl(float sampleRate, int bufferSize, AmbisonicsFormat format);
    ~AmbiBinauralRendererImpl() override;

    int process(AudioBufferList const& in, AudioBufferList& out, int numFrames) override;
    int setAmbisonicsFormat(AmbisonicsFormat format) override;
    int processInPieces(AudioBufferList const& in, AudioBufferList& out, int numFrames);

    float sampleRate;
    int bufferSize;
    AmbisonicsFormat format;
    AmbiSphericalConvolution convolution2OA;
    AmbiSphericalConvolution convolution3OA;
};

} // namespace ZEV

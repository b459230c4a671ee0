#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Zv_AmbisonicImpulseResponse.h"
#include "engine/core/Zv_Fir.h"
#include "engine/core/Zv_VmDSP.h"

namespace ZEV {

// Convolves every ACN channel of one order with its response to the left ear
// and forms both ears: left = S + A, right = S - A, where A sums the channels
// with m < 0 (they change sign between the ears) and S all the others.
class AmbiSphericalConvolution {
public:
    AmbiSphericalConvolution(unsigned long bufferSize, AmbisonicIRContainer ir);
    ~AmbiSphericalConvolution();
    AmbiSphericalConvolution(AmbiSphericalConvolution const&) = delete;
    AmbiSphericalConvolution& operator=(AmbiSphericalConvolution const&) = delete;

    // in: at least numChannels ACN channels; out: left and right. numFrames
    // is at most the buffer size. With an empty set both outputs are silent.
    void process(float const* const* in, float* const* out, int numFrames);

    AmbisonicIRContainer ir;
    int64_t order; // -1 for an empty set: no degree is visited
    VmDSP dsp;
    std::unique_ptr<float[]> antisymmetricSum;
    // Frames of the current run of silent blocks per channel, saturating at
    // the channel's tap count. A channel is skipped only once a whole filter
    // length of silence has passed: its history is silent then too, so
    // nothing of the decay is lost and nothing stale is replayed later.
    std::unique_ptr<int32_t[]> silentFrameCounts;
    std::vector<FIR> filters;
};

} // namespace ZEV

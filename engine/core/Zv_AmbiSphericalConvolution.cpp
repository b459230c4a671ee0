/*
 * Renders an ambisonic block to two ears with one FIR filter per channel. Each channel is added to
 * a symmetric or an antisymmetric sum by the sign of m, and both ears are formed from the two sums
 * at the end. Filter history and silence counts carry over between blocks, so blocks must arrive
 * in order.
 */
#include "engine/core/Zv_AmbiSphericalConvolution.h"

#include <algorithm>

namespace ZEV {

AmbiSphericalConvolution::AmbiSphericalConvolution(unsigned long bufferSize, AmbisonicIRContainer container)
    : ir(container)
    , order(container.order)
    , antisymmetricSum(new float[bufferSize]())
    , silentFrameCounts(new int32_t[container.numChannels > 0 ? container.numChannels : 0]())
{
    filters.reserve(container.numChannels > 0 ? container.numChannels : 0);
    for (int32_t c = 0; c < container.numChannels; ++c)
        filters.emplace_back(container.coefs[c], static_cast<unsigned long>(container.numTaps[c]));
}

AmbiSphericalConvolution::~AmbiSphericalConvolution() = default;

void AmbiSphericalConvolution::process(float const* const* in, float* const* out, int numFrames)
{
    unsigned long const n = numFrames > 0 ? static_cast<unsigned long>(numFrames) : 0;
    float* symmetric = out[0];
    float* antisymmetric = antisymmetricSum.get();
    // Cleared before any input is read, so out[0] must not share memory with an input channel.
    std::fill(symmetric, symmetric + n, 0.0f);
    std::fill(antisymmetric, antisymmetric + n, 0.0f);

    for (int64_t l = 0; l <= order; ++l) {
        for (int64_t m = -l; m <= l; ++m) {
            int64_t const c = l * l + l + m;
            int32_t const taps = ir.numTaps[c];
            if (dsp.isBufferSilent(in[c], n)) {
                int32_t const silentBefore = silentFrameCounts[c];
                silentFrameCounts[c] = static_cast<int32_t>(std::min<int64_t>(int64_t(silentBefore) + int64_t(n), taps));
                // The count before this block decides. With 100 taps and blocks of 64, two silent
                // blocks are still filtered (counts 0 and 64) and the third is skipped.
                if (silentBefore >= taps)
                    continue;
            } else {
                silentFrameCounts[c] = 0;
            }
            filters[c].processAdding(in[c], m < 0 ? antisymmetric : symmetric, n);
        }
    }

    // The right ear must come first: symmetric is out[0], which the next line overwrites with the
    // left ear.
    dsp.multiplyInputAndAdd(antisymmetric, -1.0f, symmetric, out[1], n); // right = S - A
    dsp.add(antisymmetric, symmetric, symmetric, n);                    // left = S + A
}

} // namespace ZEV

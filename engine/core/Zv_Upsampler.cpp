/*
 * Raises the sample rate by zero-stuffing: each block is spread out over a cleared scratch buffer,
 * and an FIR filter then fills the gaps. The constructor selects the tap set for the ratio and
 * builds the filter once; ratio 1 has no filter and is a plain copy.
 */
#include "engine/core/Zv_Upsampler.h"

#include "engine/core/Zv_DspUtils.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ZEV {

namespace {
// Taps 0..20; 21..40 mirror them. Each polyphase branch sums to 1.
float const kHalfTaps4[21] = {
    9.11769976e-20f, 0.00036405999f, 0.0012076f, 0.00168600003f, -2.07829997e-18f,
    -0.0049664001f, -0.0110160001f, -0.0117110005f, 8.84069959e-18f, 0.0240449999f,
    0.0469820015f, 0.0450860001f, -2.09159996e-17f, -0.0802220032f, -0.150440007f,
    -0.142030001f, 3.35189995e-17f, 0.275770009f, 0.61322999f, 0.891990006f,
    1.00010002f,
};
// Apart from the centre tap of 1, the even taps are practically zero, so original samples pass
// through almost unchanged. The odd taps sum to about 0.5 per half, hence 1 in total, which makes
// up for the stuffed zeros.
float const kHalfTaps2[21] = {
    -9.11729974e-20f, -0.000257420004f, 6.65450001e-19f, 0.0011921f, -2.07820009e-18f,
    -0.00351159996f, 4.7215002e-18f, 0.0082802996f, -8.84030006e-18f, -0.0170019995f,
    1.43829999e-17f, 0.0318790004f, -2.09150004e-17f, -0.0567229986f, 2.76350008e-17f,
    0.100429997f, -3.35170011e-17f, -0.194989994f, 3.75480011e-17f, 0.630699992f,
    1.0f,
};

void mirror(float const* half, float* full)
{
    for (int k = 0; k <= 20; ++k) {
        full[k] = half[k];
        full[40 - k] = half[k];
    }
}
} // namespace

Upsampler::Upsampler(int r, int bufferSize)
    : bypass(r == 1)
    , ratio(r)
    , taps(nullptr)
    , stuffed(std::max(r, 1) * std::max(bufferSize, 1))
{
    // The tap arrays must be filled before the filter is built from the pointer into them.
    mirror(kHalfTaps4, taps4);
    mirror(kHalfTaps2, taps2);
    if (r == 2)
        taps = taps2;
    else if (r == 4)
        taps = taps4;
    else if (r != 1)
        throw std::runtime_error("Unsupported upsample ratio");
    if (!bypass)
        fir.reset(new FIR(taps, kNumTaps));
}

void Upsampler::process(float* out, float const* in, int numFrames)
{
    if (numFrames <= 0)
        return;
    if (bypass) {
        std::memcpy(out, in, sizeof(float) * std::size_t(numFrames));
        return;
    }
    int const total = ratio * numFrames;
    // Clearing removes the previous block's samples from the gaps: at ratio 4, 3 input frames
    // occupy only 3 of the 12 slots.
    std::fill(stuffed.get(), stuffed.get() + total, 0.0f);
    DSP::ieve(stuffed.get(), in, numFrames, ratio, 0);
    fir->process(stuffed.get(), out, static_cast<unsigned long>(total));
}

} // namespace ZEV

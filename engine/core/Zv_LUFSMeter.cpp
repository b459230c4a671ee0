/*
 * Measures loudness by passing each block through two filters, squaring the result and summing it
 * into sub-blocks a quarter of the momentary window long. Each completed sub-block enters a ring
 * of 30, from which the momentary and short-term powers are recomputed, and the momentary loudness
 * is counted in a histogram. Integrated loudness is worked out on request: a first pass over the
 * histogram finds the absolute mean, a second averages from a gate 10 LU below it.
 */
#include "engine/core/Zv_LUFSMeter.h"

#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_KWeighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZEV {

namespace {
int checkedRate(int sampleRate)
{
    if (sampleRate < 1)
        throw SampleRateException(1, "LUFSMeter");
    return sampleRate;
}

void load(Biquad& filter, BiquadCoefficients const& c)
{
    filter.setCoeffs(1.0f, c.a1, c.a2, c.b0, c.b1, c.b2);
}
} // namespace

// At 48000 Hz the momentary window is 19200 samples, a sub-block 4800 and the short-term window
// 144000, which is 30 sub-blocks.
LUFSMeter::LUFSMeter(int rate, int size, std::string const&, bool)
    : sampleRate(checkedRate(rate))
    , bufferSize(size)
    , momentaryLength(int(0.4f * float(rate)))
    , subBlockLength(momentaryLength / 4)
    , subBlockFill(0)
    , shortTermLength(int(3.0f * float(rate)))
    , subBlockIndex(0)
    , subBlockEnergy {}
    , accumulator(0.0f)
    , gainCoefficient(1.0f)
    , momentaryPower(0.0f)
    , shortTermPower(0.0f)
    , scratch(std::max(size, 1), 0.0f)
    , preFilter(float(rate), Biquad::BiquadType::None)
    , rlbFilter(float(rate), Biquad::BiquadType::None)
    , histogramFloor(-70.0f)
    , histogramRange(70.0)
{
    load(preFilter, kWeightingShelf(rate));
    load(rlbFilter, kWeightingHighPass(rate));
    for (auto& count : histogram)
        count.store(0);
    float centre = -69.965f;
    for (int k = 0; k < kNumBins; ++k) {
        binPower[k] = float(std::pow(10.0, double((centre + 0.691f) / 10.0f)));
        centre = float(double(centre) + 0.07);
    }
}

float LUFSMeter::toLufs(float power) { return 10.0f * std::log10(power) - 0.691f; }

int LUFSMeter::binOf(float loudness) const
{
    // For -23 LUFS this is 47 * 1000 / 70 = 671.4, bin 671. The clamp puts anything at or above 0
    // LUFS in the last bin.
    double const position = double((loudness - histogramFloor) * 1000.0f) / histogramRange;
    return int(std::min(std::max(position, 0.0), 999.0));
}

void LUFSMeter::process(float const* in, int numFrames, float&)
{
    if (numFrames <= 0)
        return;
    float* y = scratch.get();
    std::memcpy(y, in, sizeof(float) * std::size_t(numFrames));
    preFilter.process(y, y, numFrames);
    rlbFilter.process(y, y, numFrames);

    for (int i = 0; i < numFrames; ++i) {
        accumulator += y[i] * y[i];
        // The fill and the accumulator outlive the call, so a sub-block may span several blocks
        // and one block may finish several.
        if (++subBlockFill < subBlockLength)
            continue;
        // A sub-block that saw a NaN or an infinity counts as silent, so
        // the readings stay numbers while it is in the windows.
        subBlockEnergy[subBlockIndex] = std::isfinite(accumulator) ? accumulator : 0.0f;
        subBlockFill = 0;
        accumulator = 0.0f;
        float e4 = 0.0f;
        for (int k = 0; k < 4; ++k)
            e4 += subBlockEnergy[(subBlockIndex - k + kNumSubBlocks) % kNumSubBlocks];
        subBlockIndex = (subBlockIndex + 1) % kNumSubBlocks;

        float const g2 = gainCoefficient * gainCoefficient;
        // The divisor is the full window even while the ring still holds its initial zeros, so
        // readings climb during the first 400 ms.
        float const momentary = g2 / float(momentaryLength) * e4;
        momentaryPower.exchange(momentary);
        float const loudness = toLufs(momentary);
        if (loudness > -70.0f)
            histogram[binOf(loudness)].fetch_add(1);

        float e30 = 0.0f;
        for (float e : subBlockEnergy)
            e30 += e;
        shortTermPower.exchange(g2 / float(shortTermLength) * e30);
    }
}

float LUFSMeter::getMomentaryLoudness() const { return toLufs(getMomentaryLoudnessLinear()); }
float LUFSMeter::getShortTermLoudness() const { return toLufs(getShortTermLoudnessLinear()); }

float LUFSMeter::getAbsoluteIntegratedLoudnessLinear() const
{
    double sum = 0.0;
    uint32_t total = 0;
    for (int k = 0; k < kNumBins; ++k) {
        uint64_t const count = histogram[k].load();
        sum += double(count) * double(binPower[k]);
        total += uint32_t(count);
    }
    return total == 0 ? 0.0f : float(sum / double(total));
}

float LUFSMeter::getRelativeIntegratedLoudnessLinear(float absolutePower) const
{
    float const gate = toLufs(absolutePower) - 10.0f;
    // A NaN must stop here, since binOf's clamp would let it through to the integer conversion. A
    // power of 0 gives -inf instead, which lands in bin 0.
    if (std::isnan(gate))
        return 0.0f;
    int const gateBin = binOf(gate);
    double sum = 0.0;
    uint32_t total = 0;
    for (int k = gateBin; k < kNumBins; ++k) {
        uint64_t const count = histogram[k].load();
        sum += double(float(count) * binPower[k]);
        total += uint32_t(count);
    }
    return total == 0 ? 0.0f : float(sum / double(total));
}

float LUFSMeter::getRelativeIntegratedLoudness(float absolutePower) const
{
    return toLufs(getRelativeIntegratedLoudnessLinear(absolutePower));
}

float LUFSMeter::getIntegratedLoudness() const
{
    float const absolute = getAbsoluteIntegratedLoudnessLinear();
    return toLufs(getRelativeIntegratedLoudnessLinear(absolute));
}

void LUFSMeter::resetIntegratedLoudness()
{
    // Only the counts are cleared; the ring keeps its energy, so the next momentary value can
    // still include sound from before the reset.
    for (auto& count : histogram)
        count.store(0);
}

} // namespace ZEV

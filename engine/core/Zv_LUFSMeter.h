#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/Zv_Biquad.h"
#include "engine/core/Zv_FloatBuffer.h"

namespace ZEV {

// Loudness of one channel: K-weighted mean square over 400 ms (momentary)
// and 3 s (short-term), updated every 100 ms, and a fixed histogram of the
// 400 ms block loudnesses (0.07 LU bins from -70 LUFS) for the gated
// integrated loudness. Published powers are linear and multiplied by g², so
// callers add channels before taking the logarithm. A 100 ms step that met
// a NaN or an infinity is metered as silence. Values and counters are
// atomics: any thread may read them while the audio thread measures.
class LUFSMeter {
public:
    static constexpr int kNumSubBlocks = 30;
    static constexpr int kNumBins = 1000;

    // Throws SampleRateException for a rate below 1 Hz.
    LUFSMeter(int sampleRate, int bufferSize, std::string const& name, bool flag);

    void process(float const* in, int numFrames, float& value);
    void setGainCoefficient(float g) { gainCoefficient = g; }

    float getMomentaryLoudnessLinear() const { return momentaryPower.load(); }
    float getShortTermLoudnessLinear() const { return shortTermPower.load(); }
    float getMomentaryLoudness() const;
    float getShortTermLoudness() const;
    float getAbsoluteIntegratedLoudnessLinear() const;
    float getRelativeIntegratedLoudnessLinear(float absolutePower) const;
    float getRelativeIntegratedLoudness(float absolutePower) const;
    float getIntegratedLoudness() const;
    void resetIntegratedLoudness();

    // Power -> LUFS: 10·log10(p) − 0.691 (−inf for 0).
    static float toLufs(float power);

private:
    int binOf(float loudness) const;

    int sampleRate;
    int bufferSize;
    int momentaryLength;
    int subBlockLength;
    int subBlockFill;
    int shortTermLength;
    int subBlockIndex;
    float subBlockEnergy[kNumSubBlocks];
    float accumulator;
    float gainCoefficient;
    std::atomic<float> momentaryPower;
    std::atomic<float> shortTermPower;
    FloatBuffer scratch;
    Biquad preFilter;
    Biquad rlbFilter;
    float histogramFloor;
    double histogramRange;
    std::atomic<uint64_t> histogram[kNumBins];
    float binPower[kNumBins];
};

} // namespace ZEV

#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/Zv_AmbiConverterImpl.h"
#include "engine/core/Zv_AmbiMeter.h"
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_LUFSMeter.h"
#include "engine/core/Zv_StereoMeter.h"
#include "engine/core/Zv_Upsampler.h"

namespace ZEV {

// Meters W and the three first-order channels (weighted by a per-format
// power weight) plus the head-locked pair, adding the six linear powers
// before taking the logarithm. The peak reading combines an estimate from
// the upsampled orders 0-2 plus the stem's larger channel with the stem's
// own true peak.
class AmbiMeterImpl : public AmbiMeter {
public:
    // Throws SampleRateException for a rate below 1 Hz and std::runtime_error
    // ("Unsupported upsample ratio") when 192000 / rate is not 1, 2 or 4.
    AmbiMeterImpl(int sampleRate, int bufferSize, AmbisonicsFormat format);
    ~AmbiMeterImpl() override;

    int process(AudioBufferList const& in, int numFrames) override;
    float getMomentaryLoudness() override;
    float getShortTermLoudness() override;
    float getIntegratedLoudness() override;
    void resetIntegratedLoudness() override;
    float getPeakValue() override;
    float getAllTimePeakValue() override;
    void resetAllTimePeakValue() override;
    void copyInHeadlockedBuffer(AudioBufferList const& stereo, int numFrames) override;

    static float loudnessWeightFor(AmbisonicsFormat format);

private:
    static constexpr int kNumLoudnessChannels = 4;
    static constexpr int kPeakChannels = 9;

    void fillMix(AudioBufferList const& in, int numFrames);
    void upsampleHeadlocked(int numFrames);
    float estimateBlockPeak(int numFrames) const;
    void updatePeakWindow(float blockPeak, int numFrames);

    int sampleRate;
    int bufferSize;
    int numChannels;
    int upsampleRatio;
    int headlockedFrames;
    bool headlockedPending;
    AmbisonicsFormat format;
    std::unique_ptr<AmbiConverterImpl> converter;
    AudioBufferList headlocked;
    AudioBufferList headlockedUpsampled;
    std::unique_ptr<AudioBufferList> mix;
    std::unique_ptr<AudioBufferList> mixUpsampled;
    std::atomic<float> allTimePeak;
    std::atomic<float> peak;
    std::vector<float> peakHistory;
    int peakHistorySize;
    int peakHistoryIndex;
    std::vector<std::unique_ptr<Upsampler>> mixUpsamplers;
    std::vector<std::unique_ptr<Upsampler>> headlockedUpsamplers;
    std::unique_ptr<StereoMeter> stereoMeter;
    std::vector<std::unique_ptr<LUFSMeter>> loudnessMeters;
    std::vector<float> silence;
};

} // namespace ZEV

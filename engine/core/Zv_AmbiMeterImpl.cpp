/*
 * Measures each block along two paths, one for peak and one for loudness. process first copies or
 * converts the field into mix, then upsamples it together with the stem that
 * copyInHeadlockedBuffer left behind, and estimates a peak from both. The stem then goes to a
 * stereo meter and the mix channels to one loudness meter each. The getters combine those meters'
 * linear readings and convert to decibels or LUFS at the end. A stem must be copied in before the
 * process call it belongs to and serves that one call.
 */
#include "engine/core/Zv_AmbiMeterImpl.h"

#include "engine/core/Zv_PeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZEV {

AmbiMeter::~AmbiMeter() = default;

namespace {
constexpr float kPeakEstimateScale = 0.64134264f;
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

void clear(AudioBufferList& list)
{
    for (int c = 0; c < list.numChannels; ++c)
        std::fill(list.channels[c], list.channels[c] + list.numFrames, 0.0f);
}

int measuredChannels(AmbisonicsFormat format)
{
    if (format == AmbisonicsFormat::Hybrid)
        return 9; // measured after conversion to second-order ambiX
    return AMBI::getNumChannels(format);
}
} // namespace

float AmbiMeterImpl::loudnessWeightFor(AmbisonicsFormat format)
{
    switch (format) {
    case AmbisonicsFormat::AmbiX3rd: return 1.0368f;
    case AmbisonicsFormat::AmbiX2nd: return 1.0220513f;
    case AmbisonicsFormat::Hybrid: return 1.1600037f;
    default: return 0.0f;
    }
}

// The upsampling ratio is held to at least 1 for the stem buffer because that buffer is sized
// before the upsamplers get to check the ratio. peakHistorySize is the number of 64-frame blocks
// in 0.2 s, for example 150 at 48000 Hz.
AmbiMeterImpl::AmbiMeterImpl(int rate, int size, AmbisonicsFormat f)
    : sampleRate(rate)
    , bufferSize(std::max(size, 1))
    , numChannels(measuredChannels(f))
    , upsampleRatio(upsampleRatioFor(float(rate), "AmbiMeterImpl"))
    , headlockedFrames(0)
    , headlockedPending(false)
    , format(f)
    , headlocked(bufferSize, 2)
    , headlockedUpsampled(std::max(upsampleRatio, 1) * bufferSize, 2)
    , allTimePeak(kMinusInfinity)
    , peak(0.0f)
    , peakHistorySize(std::max(int(float(rate) * 0.2f * 0.015625f), 1))
    , peakHistoryIndex(0)
    , silence(std::size_t(bufferSize), 0.0f)
{
    // The upsampler refuses unsupported ratios before anything else is built.
    for (int c = 0; c < 2; ++c)
        headlockedUpsamplers.emplace_back(new Upsampler(upsampleRatio, bufferSize));
    if (format == AmbisonicsFormat::Hybrid)
        converter.reset(new AmbiConverterImpl(AmbisonicsFormat::Hybrid, AmbisonicsFormat::AmbiX2nd, false));
    mix.reset(new AudioBufferList(bufferSize, numChannels));
    // The peak estimate reads orders 0-2 only: higher channels are not upsampled.
    int const upsampledChannels = std::min(numChannels, kPeakChannels);
    mixUpsampled.reset(new AudioBufferList(upsampleRatio * bufferSize, upsampledChannels));
    peakHistory.assign(std::size_t(peakHistorySize), 0.0f);
    for (int c = 0; c < upsampledChannels; ++c)
        mixUpsamplers.emplace_back(new Upsampler(upsampleRatio, bufferSize));
    stereoMeter.reset(new StereoMeter(rate, bufferSize, 1.0f, "AmbiMeterMix", false));
    float const weight = loudnessWeightFor(format);
    for (int k = 0; k < kNumLoudnessChannels; ++k) {
        loudnessMeters.emplace_back(new LUFSMeter(rate, bufferSize, k == 3 ? "momLUFS_AmbiMeter_all" : "", false));
        loudnessMeters.back()->setGainCoefficient(weight);
    }
}

AmbiMeterImpl::~AmbiMeterImpl() = default;

// A second stem copied in before process replaces the first. Frames beyond bufferSize are dropped,
// and a missing or null channel becomes silence.
void AmbiMeterImpl::copyInHeadlockedBuffer(AudioBufferList const& stereo, int numFrames)
{
    numFrames = std::min(std::max(numFrames, 0), bufferSize);
    for (int c = 0; c < 2; ++c) {
        float* dst = headlocked.channels[c];
        if (c < stereo.numChannels && stereo.channels[c])
            std::memcpy(dst, stereo.channels[c], sizeof(float) * std::size_t(numFrames));
        else
            std::fill(dst, dst + numFrames, 0.0f);
    }
    headlockedFrames = numFrames;
    headlockedPending = true;
}

void AmbiMeterImpl::fillMix(AudioBufferList const& in, int n)
{
    // The converter exists just for the Hybrid format; the other formats are copied channel by
    // channel, with silence for channels the input lacks.
    if (converter) {
        converter->process(in, *mix, n);
        return;
    }
    for (int c = 0; c < numChannels; ++c) {
        float* dst = mix->channels[c];
        if (c < in.numChannels && in.channels[c])
            std::memcpy(dst, in.channels[c], sizeof(float) * std::size_t(n));
        else
            std::fill(dst, dst + n, 0.0f);
    }
}

void AmbiMeterImpl::upsampleHeadlocked(int n)
{
    // Cleared over its full length first, so when the stem is shorter than the mix, the peak
    // estimate reads zeros after its end.
    clear(headlockedUpsampled);
    // Only the frames both the stem and the mix have.
    int const frames = std::min(n, headlockedFrames);
    for (int c = 0; c < 2; ++c)
        headlockedUpsamplers[std::size_t(c)]->process(headlockedUpsampled.channels[c], headlocked.channels[c], frames);
}

// Per upsampled frame, adds the magnitude of channel 0 and the vector lengths of channels 1-3 and
// 4-8, scales the sum, and adds the louder stem side. With 0.5 on channel 0 alone and a stem at
// 0.1, the result is about 0.42.
float AmbiMeterImpl::estimateBlockPeak(int n) const
{
    float const zero = 0.0f;
    float const* c[kPeakChannels];
    // The test against numChannels matches the channel count given to mixUpsampled; channels past
    // it read as zero.
    for (int k = 0; k < kPeakChannels; ++k)
        c[k] = k < numChannels ? mixUpsampled->channels[k] : nullptr;
    float const* hl = headlockedUpsampled.channels[0];
    float const* hr = headlockedUpsampled.channels[1];
    auto at = [&](int k, int i) { return c[k] ? c[k][i] : zero; };

    float blockPeak = 0.0f;
    int const total = upsampleRatio * n;
    for (int i = 0; i < total; ++i) {
        float const first = std::sqrt(at(1, i) * at(1, i) + at(2, i) * at(2, i) + at(3, i) * at(3, i));
        float const second = std::sqrt(at(4, i) * at(4, i) + at(5, i) * at(5, i) + at(6, i) * at(6, i)
            + at(7, i) * at(7, i) + at(8, i) * at(8, i));
        float const v = kPeakEstimateScale * (std::fabs(at(0, i)) + first + second)
            + std::max(std::fabs(hl[i]), std::fabs(hr[i]));
        blockPeak = std::max(blockPeak, v);
    }
    return blockPeak;
}

void AmbiMeterImpl::updatePeakWindow(float blockPeak, int n)
{
    peakHistory[std::size_t(peakHistoryIndex)] = blockPeak;
    // The number of blocks of this size in 0.2 s: 20 for 480 frames at 48000 Hz. The ring holds
    // one peak per block, not per time span, so the window assumes that recent blocks had the same
    // length.
    int const count = std::min(int(float(sampleRate) * 0.2f / float(n)), peakHistorySize);
    float windowPeak = 0.0f;
    for (int k = 0; k < count; ++k) {
        // The remainder of a negative number is negative in C++, so the size is added before the
        // second one: index 0 and k = 1 in a ring of 150 give -1, then 149.
        int const slot = ((peakHistoryIndex - k) % peakHistorySize + peakHistorySize) % peakHistorySize;
        windowPeak = std::max(windowPeak, peakHistory[std::size_t(slot)]);
    }
    // The maximum is built in a local and published in one step, so a getter on another thread
    // does not see a half-finished window.
    peak.exchange(windowPeak);
    peakHistoryIndex = (peakHistoryIndex + 1) % peakHistorySize;
}

int AmbiMeterImpl::process(AudioBufferList const& in, int numFrames)
{
    // Frames beyond bufferSize are not measured, since the internal buffers have no room for them.
    int const n = std::min(numFrames, bufferSize);
    if (n <= 0)
        return 0;

    fillMix(in, n);

    // Kept in a local because the pending flag is cleared below, while the choice for the stereo
    // meter comes later.
    bool const stemArrived = headlockedPending;
    if (stemArrived) {
        upsampleHeadlocked(n);
        headlockedPending = false;
    } else {
        // No stem for this block: it contributes silence, not its last reading.
        clear(headlocked);
        clear(headlockedUpsampled);
        headlockedFrames = 0;
    }

    clear(*mixUpsampled);
    for (int c = 0; c < mixUpsampled->numChannels; ++c)
        mixUpsamplers[std::size_t(c)]->process(mixUpsampled->channels[c], mix->channels[c], n);

    // Has to follow both upsampling steps, as it reads their two buffers.
    updatePeakWindow(estimateBlockPeak(n), n);

    if (stemArrived)
        stereoMeter->process(headlocked, headlockedFrames);
    else
        stereoMeter->processSilence(n);

    float unused = 0.0f;
    // Formats with fewer channels feed silence to the remaining meters, so the meters all advance
    // by the same n frames.
    for (int k = 0; k < kNumLoudnessChannels; ++k) {
        float const* channel = k < numChannels ? mix->channels[k] : silence.data();
        loudnessMeters[std::size_t(k)]->process(channel, n, unused);
    }

    // Comes after the window and the stereo meter are updated, so this block counts. A silent
    // block gives minus infinity, which is not greater than the stored value and changes nothing.
    float const p = getPeakValue();
    if (p > allTimePeak.load())
        allTimePeak.exchange(p);
    return 0;
}

float AmbiMeterImpl::getMomentaryLoudness()
{
    // Powers are added before the conversion, because LUFS values are logarithmic and cannot be
    // summed.
    float power = stereoMeter->getMomentaryLoudnessLinear();
    for (auto const& meter : loudnessMeters)
        power += meter->getMomentaryLoudnessLinear();
    return LUFSMeter::toLufs(power);
}

float AmbiMeterImpl::getShortTermLoudness()
{
    float power = stereoMeter->getShortTermLoudnessLinear();
    for (auto const& meter : loudnessMeters)
        power += meter->getShortTermLoudnessLinear();
    return LUFSMeter::toLufs(power);
}

float AmbiMeterImpl::getIntegratedLoudness()
{
    // Two passes: the absolute-gated total over the field and the stem must be complete before it
    // is handed to each meter for the relative gate, so that they share one threshold basis.
    float absolute = 0.0f;
    for (auto const& meter : loudnessMeters)
        absolute += meter->getAbsoluteIntegratedLoudnessLinear();
    absolute += stereoMeter->getAbsoluteIntegratedLoudnessLinear();
    float relative = 0.0f;
    for (auto const& meter : loudnessMeters)
        relative += meter->getRelativeIntegratedLoudnessLinear(absolute);
    relative += stereoMeter->getRelativeIntegratedLoudnessLinear(absolute);
    return LUFSMeter::toLufs(relative);
}

void AmbiMeterImpl::resetIntegratedLoudness()
{
    stereoMeter->resetIntegratedLoudness();
    for (auto& meter : loudnessMeters)
        meter->resetIntegratedLoudness();
}

float AmbiMeterImpl::getPeakValue()
{
    // Takes the larger of the stem's own true peak and the windowed estimate, both linear. A peak
    // of 0.5 reads about -6 dB, and zero gives minus infinity.
    return 20.0f * std::log10(std::max(stereoMeter->getTruePeakValueLinear(), peak.load()));
}

// Already in decibels, unlike peak, which is stored linear.
float AmbiMeterImpl::getAllTimePeakValue() { return allTimePeak.load(); }

// Minus infinity lets the next block with a non-zero peak set a new maximum.
void AmbiMeterImpl::resetAllTimePeakValue() { allTimePeak.store(kMinusInfinity); }

} // namespace ZEV

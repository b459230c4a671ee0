/*
 * Meters the ambisonic mix one block late: process() feeds the meter the copy kept by the last
 * call, then overwrites that copy with the current block. reconfigure() rebuilds the copy and
 * swaps the meter while it holds the lock word; process() asks for the same word and leaves at
 * once when it is refused. Read-outs and resets touch only the meter and go through meterLock
 * instead.
 */
#include "mix-loudness/LoudnessMetering.h"

#include "engine/core/Zv_AudioBufferList.h"
#include "engine/spatial/ZEV_Core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace ZEV {
namespace Audio {
namespace {

constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

// A full-sphere mix of order n has (n + 1) squared channels: 16 for third order, 9 for second.
int channelsOf(AmbisonicsFormat format) { return format == AmbisonicsFormat::AmbiX3rd ? 16 : 9; }

// The meter takes whole hertz. A rate that is not a number or out of int's
// range cannot be converted; 0 makes the factory refuse it.
int meterRate(float sampleRate)
{
    // The range is tested before the cast because converting an out-of-range float to int is
    // undefined. The cast drops the fraction: 44100.5 gives 44100.
    return std::isfinite(sampleRate) && sampleRate >= 1.0f && sampleRate < 1.0e9f ? static_cast<int>(sampleRate) : 0;
}

} // namespace

LoudnessMetering::LoudnessMetering() = default;

LoudnessMetering::~LoudnessMetering() = default;

void LoudnessMetering::reconfigure(PluginShellClient::Data&& data, Channels channels)
{
    // Held until the function returns, so process() cannot meet a half-built copy or a new format
    // paired with the old meter.
    const ProcessUpdateLock::ReconfigurationHold hold(processUpdateLock);

    // Taken before the early return below, so new shared objects arrive even when the layout is
    // unchanged.
    sharedData = std::move(data.sharedData);
    headlockData = std::move(data.headlockData);

    // An unchanged layout keeps the meter, and with it the integrated loudness and all-time peak
    // gathered so far.
    if (data.bufferSize == blockSize && data.sampleRate == sampleRate && channels.totalInputs == lastNumInputs
        && channels.totalOutputs == lastNumOutputs)
        return;
    blockSize = data.bufferSize;
    sampleRate = data.sampleRate;
    lastNumInputs = channels.totalInputs;
    lastNumOutputs = channels.totalOutputs;
    blockGate.setBlockSize(blockSize);

    if (channels.mainInputs != copyNumChannels.load() || blockSize != copyNumFrames.load())
        resizeCopy(channels.mainInputs, blockSize);
    // resizeCopy() already zeroes new storage; this matters when the shape stays and, say, only
    // the rate changed. The new meter then starts on silence instead of old audio.
    clearCopy();

    if (channels.totalInputs < 9) {
        // Unreachable with a supported layout; the old meter's format may
        // ask for more channels than the new copy holds, so it goes too.
        replaceMeter(nullptr);
        return;
    }
    // Channels beyond the format are ignored: 12 inputs give second order, and process() then
    // meters the first 9.
    const AmbisonicsFormat format
        = channels.totalInputs >= 16 ? AmbisonicsFormat::AmbiX3rd : AmbisonicsFormat::AmbiX2nd;
    ambisonicsFormat.store(format);
    CoreError error = CoreError::UnknownError;
    // A failed creation leaves no meter: blocks then pass unmetered.
    replaceMeter(CreateAmbiMeterUPtr(error, meterRate(sampleRate), blockSize, format));
}

void LoudnessMetering::resizeCopy(int numChannels, int numFrames)
{
    // A negative count would become a huge size_t in the multiplication below.
    const int channels = std::max(numChannels, 0);
    const int frames = std::max(numFrames, 0);
    // One allocation holds the channels back to back: with 512 frames, channel 2 starts at sample
    // 1024. The pointers are rebuilt each time because assign() may move the storage.
    copySamples.assign(static_cast<size_t>(channels) * static_cast<size_t>(frames), 0.0f);
    copyChannels.resize(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
        copyChannels[static_cast<size_t>(c)] = copySamples.data() + static_cast<size_t>(c) * static_cast<size_t>(frames);
    copyNumChannels.store(channels);
    copyNumFrames.store(frames);
}

void LoudnessMetering::clearCopy() { std::fill(copySamples.begin(), copySamples.end(), 0.0f); }

void LoudnessMetering::replaceMeter(std::unique_ptr<AmbiMeter> newMeter)
{
    std::unique_ptr<AmbiMeter> old;
    {
        const std::lock_guard<std::mutex> guard(meterLock);
        old = std::exchange(meter, std::move(newMeter));
    }
    // Destroyed outside the mutex: the read-outs never wait for it.
}

void LoudnessMetering::process(const float* const* channels, int numChannels, int numSamples, bool allCleared)
{
    if (!blockGate.admits(numSamples))
        return;
    const ProcessUpdateLock::AudioHold hold(processUpdateLock);
    // A block refused here is neither metered nor kept; the earlier copy stays as it was.
    if (!hold.isGranted())
        return;
    // The gate was asked before the word was taken: a reconfiguration in
    // between may have made the copy shorter.
    if (numSamples > blockSize || meter == nullptr)
        return;
    // copyBlock() reads this many channel pointers, so a block with fewer is dropped.
    const int metered = channelsOf(ambisonicsFormat.load());
    if (numChannels < metered)
        return;

    // No head-locked block is taken until a mix block has been kept to go with it. It must be
    // copied in before the meter processes that mix.
    if (previousNumSamples != 0 && headlockData != nullptr) {
        // Captures one pointer: the hand-over's std::function never allocates.
        (void)headlockData->read([this](HeadlockData::StereoBuffer* slot) {
            float* stem[2] = { slot->left, slot->right };
            const AudioBufferList list(stem, slot->numSamples, 2);
            meter->copyInHeadlockedBuffer(list, slot->numSamples);
        });
    }
    // This order matters: copyBlock() overwrites both the samples and the length that
    // meterPreviousBlock() uses.
    meterPreviousBlock(metered);
    copyBlock(channels, metered, numSamples, allCleared);
}

void LoudnessMetering::meterPreviousBlock(int numChannels)
{
    // A reconfiguration leaves previousNumSamples alone. If blocks shrink from 1024 to 256, the
    // first call afterwards still finds 1024 here, and the copy's length limits it to 256.
    const int frames = std::min(previousNumSamples, copyNumFrames.load());
    const AudioBufferList list(copyChannels.data(), frames, numChannels);
    (void)meter->process(list, frames);
}

void LoudnessMetering::copyBlock(const float* const* channels, int numChannels, int numSamples, bool allCleared)
{
    previousNumSamples = numSamples;
    const auto bytes = sizeof(float) * static_cast<size_t>(numSamples);
    for (int c = 0; c < numChannels; ++c) {
        float* copy = copyChannels[static_cast<size_t>(c)];
        // Silence is written without reading the host's channels. It still has to be stored, or
        // the next call would meter older audio again.
        if (allCleared)
            std::memset(copy, 0, bytes);
        else
            std::memcpy(copy, channels[c], bytes);
    }
}

// Runs the getter with meterLock held, so replaceMeter() cannot take the meter away before the
// getter has returned.
template <typename Read>
float LoudnessMetering::readMeter(Read read) const
{
    const std::lock_guard<std::mutex> guard(meterLock);
    return meter != nullptr ? read(*meter) : kMinusInfinity;
}

float LoudnessMetering::getMomentaryLoudness() const
{
    return readMeter([](AmbiMeter& m) { return m.getMomentaryLoudness(); });
}

float LoudnessMetering::getShortTermLoudness() const
{
    return readMeter([](AmbiMeter& m) { return m.getShortTermLoudness(); });
}

float LoudnessMetering::getIntegratedLoudness() const
{
    return readMeter([](AmbiMeter& m) { return m.getIntegratedLoudness(); });
}

float LoudnessMetering::getPeakLevel() const
{
    return readMeter([](AmbiMeter& m) { return m.getPeakValue(); });
}

float LoudnessMetering::getAllTimePeakLevel() const
{
    return readMeter([](AmbiMeter& m) { return m.getAllTimePeakValue(); });
}

void LoudnessMetering::resetIntegratedLoudness()
{
    // Without a meter the request is dropped, not saved for the next meter.
    const std::lock_guard<std::mutex> guard(meterLock);
    if (meter != nullptr)
        meter->resetIntegratedLoudness();
}

void LoudnessMetering::resetAllTimePeakLevel()
{
    const std::lock_guard<std::mutex> guard(meterLock);
    if (meter != nullptr)
        meter->resetAllTimePeakValue();
}

AmbisonicsFormat LoudnessMetering::getAmbisonicsFormat() const { return ambisonicsFormat.load(); }

bool LoudnessMetering::hasMeter() const
{
    // The answer is true for the moment of the lock only; a reconfiguration may change it right
    // afterwards.
    const std::lock_guard<std::mutex> guard(meterLock);
    return meter != nullptr;
}

LoudnessMetering::CopyShape LoudnessMetering::getCopyShape() const
{
    return CopyShape { copyNumChannels.load(), copyNumFrames.load() };
}

} // namespace Audio
} // namespace ZEV

#pragma once
// Mixlume's metering without JUCE: the processor hands it the shell's data
// and the host's blocks, the editor reads its values. Kept free of JUCE so
// that its threading is checked under ThreadSanitizer.
#include "framework/companion/BlockGate.h"
#include "framework/base/ProcessUpdateLock.h"

#include "engine/core/Zv_AmbiMeter.h"
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "shell/PluginShellClient.h"
#include "shell/ZEV_HeadlockData.h"

#include <memory>
#include <mutex>
#include <vector>

namespace ZEV {
namespace Audio {

// Meters the ambisonic mix one block late, together with the oldest
// head-locked stereo block waiting in the shell's hand-over. The audio is
// never changed.
//
// Threads: reconfigure() on the shell's callback thread, process() on the
// audio thread (never waits, never allocates), the read-outs and resets on
// any other thread. Reconfiguration and audio exclude each other through
// the lock word; the meter is swapped under a mutex that the read-outs and
// resets take too, so a read-out never sees a meter being destroyed.
class LoudnessMetering {
public:
    // The channel counts of the processor at a reconfiguration.
    struct Channels {
        int totalInputs = 0;
        int totalOutputs = 0;
        int mainInputs = 0; // 0 without an input bus
    };
    struct CopyShape {
        int numChannels = 0;
        int numFrames = 0;
    };

    LoudnessMetering();
    ~LoudnessMetering();
    LoudnessMetering(LoudnessMetering const&) = delete;
    LoudnessMetering& operator=(LoudnessMetering const&) = delete;

    // The shell callback's work: takes the shared objects, and when rate,
    // block size or channel counts changed, rebuilds the copy and the meter
    // (format from the input count: 16 or more third order, 9 to 15 second
    // order, fewer no meter).
    void reconfigure(PluginShellClient::Data&& data, Channels channels);

    // One host block: meters the previous block with the oldest waiting
    // head-locked block, then keeps a copy of this one. allCleared: the host
    // marks the whole block as silence.
    void process(const float* const* channels, int numChannels, int numSamples, bool allCleared);

    // Read-outs in LUFS and dB; minus infinity while there is no meter.
    float getMomentaryLoudness() const;
    float getShortTermLoudness() const;
    float getIntegratedLoudness() const;
    void resetIntegratedLoudness();
    float getPeakLevel() const;
    float getAllTimePeakLevel() const;
    void resetAllTimePeakLevel();

    // For the editor and tests: the meter's format (second order until the
    // first meter is made), whether a meter exists, the copy's shape.
    AmbisonicsFormat getAmbisonicsFormat() const;
    bool hasMeter() const;
    CopyShape getCopyShape() const;

private:
    void meterPreviousBlock(int numChannels);
    void copyBlock(const float* const* channels, int numChannels, int numSamples, bool allCleared);
    void resizeCopy(int numChannels, int numFrames);
    void clearCopy();
    void replaceMeter(std::unique_ptr<AmbiMeter> newMeter);
    template <typename Read>
    float readMeter(Read read) const;

    ProcessUpdateLock processUpdateLock;
    BlockGate blockGate;

    // Written by reconfiguration under the lock word, read by the audio
    // thread under it; format and shape are atomics so that the editor can ask.
    std::atomic<AmbisonicsFormat> ambisonicsFormat { AmbisonicsFormat::AmbiX2nd };
    int blockSize = 0;
    float sampleRate = 0.0f;
    int lastNumInputs = 0;
    int lastNumOutputs = 0;
    int previousNumSamples = 0;
    std::atomic<int> copyNumChannels { 0 };
    std::atomic<int> copyNumFrames { 0 };
    std::vector<float> copySamples;
    std::vector<float*> copyChannels;
    std::shared_ptr<SharedData> sharedData;
    std::shared_ptr<HeadlockData> headlockData;

    // The audio thread uses the meter under the lock word only; replacing it
    // also takes meterLock, which the read-outs hold while they ask it.
    mutable std::mutex meterLock;
    std::unique_ptr<AmbiMeter> meter;
};

} // namespace Audio
} // namespace ZEV

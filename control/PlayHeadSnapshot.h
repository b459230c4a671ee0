#pragma once
// The host's transport as the audio thread last saw it, handed to the
// message thread's clock tick. A play head may be read only inside
// processBlock, so the block takes this snapshot first and the tick reads
// the copy.
#include <cstdint>

namespace ZEV {
namespace Audio {

struct PlayHeadSnapshot {
    // The host's frame-rate type when the host gives none.
    static constexpr int32_t kFrameRateAbsent = 99;

    int64_t timeInSamples = 0; // at the start of the block
    double editOriginSeconds = 0.0; // start of the host's timeline
    double sampleRate = 0.0; // the processor's rate in that block
    int32_t frameRateType = kFrameRateAbsent; // juce::AudioPlayHead::FrameRateType numbering
    int32_t playing = 0;
    int32_t valid = 0; // 0: no position yet
    int32_t reserved = 0; // keeps the size a whole number of 64-bit words
};

// What the host reported for one block, without JUCE's types.
struct ReportedPosition {
    int64_t timeInSamples = 0;
    double editOriginSeconds = 0.0;
    int32_t frameRateType = PlayHeadSnapshot::kFrameRateAbsent;
    bool playing = false;
};

// Turns the host's per-block reports into snapshots. Some hosts report a
// position only in blocks where the transport changed (JUCE's LV2 play
// head is empty in the others); between reports a playing transport moves
// on by the frames of each block. Audio thread only; allocates nothing.
class PlayHeadTracker {
public:
    // reported: null when the host gave no position for this block.
    PlayHeadSnapshot next(ReportedPosition const* reported, int numFrames)
    {
        if (reported != nullptr) {
            last.timeInSamples = reported->timeInSamples;
            last.editOriginSeconds = reported->editOriginSeconds;
            last.frameRateType = reported->frameRateType;
            last.playing = reported->playing ? 1 : 0;
            last.valid = 1;
        } else if (last.valid != 0 && last.playing != 0) {
            last.timeInSamples += lastFrames;
        }
        lastFrames = numFrames > 0 ? numFrames : 0;
        return last;
    }

private:
    PlayHeadSnapshot last;
    int64_t lastFrames = 0;
};

} // namespace Audio
} // namespace ZEV

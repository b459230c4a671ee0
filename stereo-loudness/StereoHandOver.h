#pragma once
// Duolume's audio side without JUCE: hands each host block of the
// head-locked stereo stem to Mixlume through the shell. Kept free of JUCE
// so that its threading is checked under the sanitizers.
#include "framework/companion/BlockGate.h"
#include "framework/base/ProcessUpdateLock.h"

#include "shell/PluginShellClient.h"
#include "shell/ZEV_HeadlockData.h"

#include <memory>

namespace ZEV {
namespace Audio {

// Threads: update() on the shell's callback thread, process() on the audio
// thread (never waits, never allocates). A block arriving while update()
// runs passes without a hand-over.
class StereoHandOver {
public:
    // The shell callback: keeps the hand-over and the shell's block size.
    void update(PluginShellClient::Data&& data);
    // One host block, only read. Blocks longer than the shell's block size
    // are not handed over; of a longer block than a slot holds, the first
    // HeadlockData::kMaxSamples frames are.
    void process(const float* const* channels, int numChannels, int numSamples);

    int getBlockSize() const { return blockGate.getBlockSize(); }

private:
    ProcessUpdateLock processUpdateLock;
    BlockGate blockGate;
    std::shared_ptr<HeadlockData> headlockData; // under the lock word
};

} // namespace Audio
} // namespace ZEV

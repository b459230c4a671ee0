#include "stereo-loudness/StereoHandOver.h"

#include <algorithm>
#include <cstring>

namespace ZEV {
namespace Audio {

void StereoHandOver::update(PluginShellClient::Data&& data)
{
    const ProcessUpdateLock::ReconfigurationHold hold(processUpdateLock);
    headlockData = std::move(data.headlockData);
    blockGate.setBlockSize(data.bufferSize);
}

void StereoHandOver::process(const float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 0 || !blockGate.admits(numSamples))
        return;
    const ProcessUpdateLock::AudioHold hold(processUpdateLock);
    if (!hold.isGranted() || headlockData == nullptr || numChannels < 2)
        return;

    struct Block {
        const float* left;
        const float* right;
        int frames;
    };
    // The hand-over clamps only the frame count, so the copy stays within a slot here.
    const Block block { channels[0], channels[1], std::min(numSamples, HeadlockData::kMaxSamples) };
    // Captures one pointer: the call object is stored inline, nothing is allocated.
    (void)headlockData->write([&block](HeadlockData::StereoBuffer* slot) {
        slot->numSamples = block.frames;
        if (block.frames == 0)
            return; // an empty block may come without sample memory
        std::memcpy(slot->left, block.left, sizeof(float) * static_cast<size_t>(block.frames));
        std::memcpy(slot->right, block.right, sizeof(float) * static_cast<size_t>(block.frames));
    });
}

} // namespace Audio
} // namespace ZEV

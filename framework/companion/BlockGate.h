#pragma once
// No JUCE here: the audio side of a companion processor is tested without it.
#include <atomic>

namespace ZEV {

// Lets through only blocks no longer than the block size of the last
// reconfiguration; before the first one (size 0) no block gets through.
// Asked by the audio thread before it tries the lock word, so the size is
// kept atomically: reconfiguration sets it from another thread.
class BlockGate {
public:
    void setBlockSize(int size) { blockSize.store(size, std::memory_order_relaxed); }
    int getBlockSize() const { return blockSize.load(std::memory_order_relaxed); }
    bool admits(int numSamples) const { return numSamples <= getBlockSize(); }

private:
    std::atomic<int> blockSize { 0 };
};

} // namespace ZEV

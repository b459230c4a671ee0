// The lock word between a companion processor's audio callback and its
// reconfiguration, and the block gate the audio side asks first.
#include "framework/companion/BlockGate.h"
#include "framework/base/ProcessUpdateLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using ZEV::ProcessUpdateLock;

// Brings the word to a state by holding it from the side that sets it.
struct HeldWord {
    // Declared before the two holds, so it is destroyed after them and a hold that releases the
    // word on destruction still finds it.
    ProcessUpdateLock lock;
    std::optional<ProcessUpdateLock::AudioHold> audio;
    std::optional<ProcessUpdateLock::ReconfigurationHold> reconfiguration;

    // At most one hold is made. For kFree both stay empty and the word keeps its initial state.
    explicit HeldWord(int state)
    {
        if (state == ProcessUpdateLock::kAudio)
            audio.emplace(lock);
        else if (state == ProcessUpdateLock::kReconfiguration)
            reconfiguration.emplace(lock);
    }
};

TEST(ProcessUpdateLock, AudioSideRules)
{
    // One row per state the audio side can find: whether it may go on, whether it took the word
    // itself, and what the word reads meanwhile. Finding kAudio is granted without ownership, so
    // an inner hold cannot free the word under the outer one.
    struct Row {
        int found;
        bool granted;
        bool owns;
        int whileHeld;
    };
    const Row rows[] = {
        { ProcessUpdateLock::kFree, true, true, ProcessUpdateLock::kAudio },
        { ProcessUpdateLock::kAudio, true, false, ProcessUpdateLock::kAudio },
        { ProcessUpdateLock::kReconfiguration, false, false, ProcessUpdateLock::kReconfiguration },
    };
    for (const auto& row : rows) {
        HeldWord word(row.found);
        {
            // The inner scope ends this hold before the word is read again, while the one inside
            // HeldWord still stands.
            const ProcessUpdateLock::AudioHold hold(word.lock);
            EXPECT_EQ(hold.isGranted(), row.granted) << "found " << row.found;
            EXPECT_EQ(hold.ownsWord(), row.owns) << "found " << row.found;
            EXPECT_EQ(word.lock.load(), row.whileHeld) << "found " << row.found;
        }
        EXPECT_EQ(word.lock.load(), row.found) << "only an owner releases; found " << row.found;
    }
}

TEST(ProcessUpdateLock, ReconfigurationSideRules)
{
    {
        ProcessUpdateLock lock;
        {
            const ProcessUpdateLock::ReconfigurationHold hold(lock);
            EXPECT_TRUE(hold.ownsWord());
            EXPECT_EQ(lock.load(), ProcessUpdateLock::kReconfiguration);
            // A nested reconfiguration goes on without owning the word.
            {
                // Made on the thread that already holds the word, so it must return at once:
                // waiting for the word here would never end.
                const ProcessUpdateLock::ReconfigurationHold nested(lock);
                EXPECT_FALSE(nested.ownsWord());
            }
            EXPECT_EQ(lock.load(), ProcessUpdateLock::kReconfiguration);
        }
        EXPECT_EQ(lock.load(), ProcessUpdateLock::kFree);
    }
}

TEST(ProcessUpdateLock, ReconfigurationWaitsForTheRunningBlock)
{
    ProcessUpdateLock lock;
    // An optional lets the test end the block at a chosen point instead of at the end of the
    // scope.
    std::optional<ProcessUpdateLock::AudioHold> block;
    block.emplace(lock);
    std::atomic<bool> reconfigured { false };
    std::thread reconfiguration([&] {
        const ProcessUpdateLock::ReconfigurationHold hold(lock);
        // True only if the constructor returned and took the word, so the one flag shows both the
        // waiting and the ownership.
        reconfigured.store(hold.ownsWord());
    });
    // Gives the other thread time to reach the constructor. A slow start cannot fail the check
    // below, since the flag then simply stays false.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(reconfigured.load()) << "reconfiguration must not run inside a block";
    // Must come before join(): the thread waits for this hold to end, so joining first would hang.
    block.reset();
    reconfiguration.join();
    EXPECT_TRUE(reconfigured.load());
    EXPECT_EQ(lock.load(), ProcessUpdateLock::kFree);
}

TEST(BlockGate, AdmitsBlocksUpToTheLastBlockSize)
{
    // A new gate behaves as if its size were 0, so only an empty block is admitted.
    ZEV::BlockGate gate;
    EXPECT_TRUE(gate.admits(0));
    EXPECT_FALSE(gate.admits(1)) << "before the first reconfiguration every block passes through";
    // The limit is inclusive: 4096 is admitted and 4097 is not.
    gate.setBlockSize(4096);
    EXPECT_TRUE(gate.admits(512));
    EXPECT_TRUE(gate.admits(4096));
    EXPECT_FALSE(gate.admits(4097));
    EXPECT_FALSE(gate.admits(5000));
}

} // namespace

// Duolume's hand-over of the head-locked stereo stem, read back as Mixlume reads it.
#include "stereo-loudness/StereoHandOver.h"
#include "support/AllocationCounter.h"

#include "shell/ZEV_HeadlockData.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ZEV::HeadlockData;
using ZEV::Audio::StereoHandOver;

// Joins both ends of the hand-over: write() sends a numbered ramp through process(), and read()
// takes the oldest block from the shared HeadlockData and checks every sample of it. The shell
// client's callback connects the two, so until initialise() has run there is no reader and read()
// gives -1. Ramps are exact in float at the sizes used here, so the comparison needs no tolerance.
struct HandOverRig {
    StereoHandOver handOver;
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       reader = data.headlockData;
                                       // Comes after the reader has taken its own share of the
                                       // pointer, since data is moved from here.
                                       handOver.update(std::move(data));
                                   } };
    std::shared_ptr<HeadlockData> reader; // Mixlume's side

    // A stereo block: left counts up from 1, right down from -1.
    void write(int numSamples)
    {
        left.resize(static_cast<size_t>(numSamples));
        right.resize(static_cast<size_t>(numSamples));
        for (int i = 0; i < numSamples; ++i) {
            left[static_cast<size_t>(i)] = float(i + 1);
            right[static_cast<size_t>(i)] = -float(i + 1);
        }
        const float* channels[2] = { left.data(), right.data() };
        handOver.process(channels, 2, numSamples);
    }
    // Frames of the oldest waiting block, -1 when none waits.
    int read()
    {
        // Stays -1 if read() finds no waiting block and so never runs the lambda; an empty block
        // that was handed over gives 0 instead.
        int frames = -1;
        if (reader == nullptr)
            return frames;
        (void)reader->read([&](HeadlockData::StereoBuffer* slot) {
            frames = slot->numSamples;
            for (int i = 0; i < frames; ++i)
                if (slot->left[i] != float(i + 1) || slot->right[i] != -float(i + 1)) {
                    frames = -2; // the copy is wrong
                    break;
                }
        });
        return frames;
    }

    std::vector<float> left, right;
};

TEST(StereoHandOver, BlocksUpToTheShellBlockSizeAreHandedOver)
{
    struct Case {
        int shellBlockSize;
        int numSamples;
        int handedOver; // -1: not handed over
    };
    // Two limits act here. A block longer than the shell's size is refused whole (4097 at 4096,
    // 8193 at 8192), while one within it is cut to 4096 frames: 5000 at 8192 arrives as its first
    // 4096.
    for (const Case& c : { Case { 4096, 4096, 4096 }, Case { 4096, 4097, -1 }, Case { 4096, 0, 0 },
                           Case { 4096, 512, 512 }, Case { 8192, 5000, 4096 }, Case { 8192, 8192, 4096 },
                           Case { 8192, 8193, -1 } }) {
        SCOPED_TRACE(::testing::Message() << c.shellBlockSize << " / " << c.numSamples);
        // A new rig for each case, so no block of an earlier case is read by mistake.
        HandOverRig rig;
        (void)rig.client.initialise(48000.0f, c.shellBlockSize);
        ASSERT_EQ(rig.handOver.getBlockSize(), c.shellBlockSize);
        rig.write(c.numSamples);
        EXPECT_EQ(rig.read(), c.handedOver);
    }
}

TEST(StereoHandOver, NothingBeforeTheShellAndNothingWhileBothSlotsWait)
{
    HandOverRig rig;
    rig.write(256); // no shell callback yet: block size 0
    (void)rig.client.initialise(48000.0f, 512);
    EXPECT_EQ(rig.read(), -1);

    rig.write(100);
    rig.write(200);
    // The third block is dropped and doesn't overwrite a waiting one: the reads give 100, then
    // 200, then nothing.
    rig.write(300); // no reader: both slots are full
    EXPECT_EQ(rig.read(), 100);
    EXPECT_EQ(rig.read(), 200);
    EXPECT_EQ(rig.read(), -1);
}

TEST(StereoHandOver, BlocksAllocateNothing)
{
    HandOverRig rig;
    (void)rig.client.initialise(48000.0f, 512);
    rig.write(512);
    (void)rig.read();
    std::vector<float> samples(512, 0.25f);
    const float* channels[2] = { samples.data(), samples.data() };
    const ZEVTest::AllocationScope scope;
    // With nobody reading, the first two blocks fill both slots and the other four are refused, so
    // both paths are measured.
    for (int k = 0; k < 6; ++k)
        rig.handOver.process(channels, 2, 512);
    EXPECT_EQ(scope.count(), 0);
}

} // namespace

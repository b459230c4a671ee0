/*
 * Exercises a hand-over of stereo sample blocks in which writer and reader each get a slot through
 * a callback. Most blocks go in through a helper that fills both channels from one tag, so whoever
 * reads a slot can work out what it should hold. The single-threaded tests cover full, empty,
 * order, clamping and allocation, and the last one sets a real writer thread against the reading
 * test thread.
 */
#include "support/AllocationCounter.h"
#include "shell/ZEV_HeadlockData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using ZEV::HeadlockData;
using StereoBuffer = HeadlockData::StereoBuffer;

namespace {

// Writes a block of `frames` frames whose samples all carry `tag`.
bool writeBlock(HeadlockData& h, int frames, float tag, StereoBuffer** slotSeen = nullptr)
{
    return h.write([frames, tag, slotSeen](StereoBuffer* s) {
        if (slotSeen != nullptr)
            *slotSeen = s;
        s->numSamples = frames;
        // numSamples takes the raw count, but the fill stops at kMaxSamples so that a larger count
        // writes no sample beyond that index.
        for (int i = 0; i < frames && i < HeadlockData::kMaxSamples; ++i) {
            s->left[i] = tag;
            // The right channel is the negated tag, so swapped channels show up: tag 3 gives 3 on
            // the left and -3 on the right.
            s->right[i] = -tag;
        }
    });
}

} // namespace

TEST(HeadlockData, EmptyFullAndSlotReuse)
{
    auto h = HeadlockData::create();
    bool called = false;
    EXPECT_FALSE(h->read([&called](StereoBuffer*) { called = true; }));
    EXPECT_FALSE(called);

    StereoBuffer* first = nullptr;
    EXPECT_TRUE(writeBlock(*h, 512, 1.0f, &first));
    EXPECT_TRUE(writeBlock(*h, 256, 2.0f));
    // Two blocks are still unread, so the third write must be refused without running its
    // callback.
    EXPECT_FALSE(h->write([&called](StereoBuffer*) { called = true; }));
    EXPECT_FALSE(called);

    StereoBuffer* readSlot = nullptr;
    EXPECT_TRUE(h->read([&readSlot](StereoBuffer* s) { readSlot = s; }));
    // Slots are compared by address: reading the first block frees its slot, and the next write
    // gets that slot while the second block still waits.
    EXPECT_EQ(readSlot, first);
    StereoBuffer* reused = nullptr;
    EXPECT_TRUE(writeBlock(*h, 128, 3.0f, &reused));
    EXPECT_EQ(reused, first);
}

TEST(HeadlockData, BlocksComeBackInOrderWithTheirLengths)
{
    auto h = HeadlockData::create();
    ASSERT_TRUE(writeBlock(*h, 512, 1.0f));
    ASSERT_TRUE(writeBlock(*h, 256, 2.0f));
    std::vector<int> lengths;
    std::vector<float> tags;
    auto const consume = [&lengths, &tags](StereoBuffer* s) {
        lengths.push_back(s->numSamples);
        // Taking the last sample ties the tag to the length: for the 512-frame block it is index
        // 511. This needs at least one frame.
        tags.push_back(s->left[s->numSamples - 1]);
    };
    EXPECT_TRUE(h->read(consume));
    EXPECT_TRUE(h->read(consume));
    EXPECT_FALSE(h->read(consume));
    EXPECT_EQ(lengths, (std::vector<int> { 512, 256 }));
    EXPECT_EQ(tags, (std::vector<float> { 1.0f, 2.0f }));
}

TEST(HeadlockData, SampleCountIsClampedToOneSlot)
{
    struct Case {
        int written;
        int read;
    };
    for (Case c : { Case { 4096, 4096 }, Case { 0, 0 }, Case { 5000, 4096 }, Case { -3, 0 } }) {
        auto h = HeadlockData::create();
        ASSERT_TRUE(h->write([&c](StereoBuffer* s) { s->numSamples = c.written; }));
        // No case expects -1, so a callback that did not run cannot pass as a count of 0.
        int seen = -1;
        ASSERT_TRUE(h->read([&seen](StereoBuffer* s) { seen = s->numSamples; }));
        EXPECT_EQ(seen, c.read) << "written " << c.written;
    }
}

TEST(HeadlockData, WriteAndReadAllocateNothing)
{
    auto h = HeadlockData::create();
    float source[64] = {};
    float sink[64] = {};
    int frames = 64;
    // The baseline is taken after create(), so setting up the object does not count.
    long const before = ZEVTest::allocationsOnThisThread();
    for (int round = 0; round < 100; ++round) {
        // Fillers with two pointers of captures, as the audio callbacks use.
        h->write([&source, &frames](StereoBuffer* s) {
            s->numSamples = frames;
            for (int i = 0; i < frames; ++i)
                s->left[i] = s->right[i] = source[i];
        });
        h->read([&sink, &frames](StereoBuffer* s) {
            for (int i = 0; i < s->numSamples && i < frames; ++i)
                sink[i] = s->left[i];
        });
    }
    EXPECT_EQ(ZEVTest::allocationsOnThisThread(), before);

    // A third pointer no longer fits std::function's own storage: the
    // counter sees that allocation, so the zero above means something.
    int* third = &frames;
    h->write([&source, &frames, third](StereoBuffer* s) { s->numSamples = *third + int(source[0]) + frames; });
    EXPECT_GT(ZEVTest::allocationsOnThisThread(), before);
}

// One writer and one reader thread hand over a million numbered blocks;
// every block must arrive whole, once, and in order.
TEST(HeadlockData, TwoThreadStressKeepsBlocksWholeAndInOrder)
{
    constexpr int kBlocks = 1000000;
    auto h = HeadlockData::create();

    std::thread writer([&h] {
        // Numbers start at 1 because 0 and its negation compare equal. Up to a million they are
        // exact as float.
        for (int n = 1; n <= kBlocks; ++n) {
            // Lengths run from 1 to 16 (n = 15 gives 16, n = 16 gives 1), and the reader
            // recomputes them from the tag.
            int const frames = 1 + n % 16;
            while (!writeBlock(*h, frames, float(n)))
                std::this_thread::yield();
        }
    });

    int expected = 1;
    int torn = 0;
    int outOfOrder = 0;
    while (expected <= kBlocks) {
        bool const got = h->read([&](StereoBuffer* s) {
            float const tag = s->left[0];
            if (int(tag) != expected)
                ++outOfOrder;
            if (s->numSamples != 1 + int(tag) % 16)
                ++torn;
            for (int i = 0; i < s->numSamples; ++i)
                if (s->left[i] != tag || s->right[i] != -tag)
                    ++torn;
            // Continues from the tag just seen, so one lost block counts as one error and not as
            // one for each later block.
            expected = int(tag) + 1;
        });
        if (!got)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_FALSE(h->read([](StereoBuffer*) {}));
}

/*
 * Runs a crossfading delay tap over rings with known contents, so that the output tells which ring
 * position was read and with what weight. Setting a new delay starts a fade, process() advances it
 * block by block, and `crossfading` drops once the last block of the fade is done. A fade spans at
 * most half the table's length: rising weights come from the first half, falling ones from the
 * second. Several tests therefore fade to a distant delay first, wait for that to end, and then
 * examine the next fade.
 */
#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_Table.h"
#include "engine/core/Zv_XfadeDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

// A ring whose older half holds `older` and newer half `newer`: a tap at
// delay 0 reads `newer`, one at delay half the ring reads `older`.
struct TwoLevelRing {
    TwoLevelRing(int size, float older, float newer)
        : ring(size, 48000.0f)
    {
        // The two writes fill the ring exactly once, so the write position is back where it began
        // and both levels stay in place for repeated reads.
        std::vector<float> block(size / 2, older);
        ring.write(block.data(), size / 2);
        block.assign(size / 2, newer);
        ring.write(block.data(), size / 2);
    }
    CircularBuffer ring;
};

Table equalPower(int size)
{
    Table t(size);
    t.generateEqualPower();
    return t;
}

std::vector<float> run(XfadeDelay& tap, int n)
{
    // Prefilled with -1, a value no test expects, so a sample that process() leaves unwritten
    // shows up.
    std::vector<float> out(n, -1.0f);
    tap.process(out.data(), n);
    return out;
}

// Fading from a tap that reads 0 to one that reads 1 shows the rising
// weights; the opposite direction shows the falling ones.
TEST(XfadeDelay, FadeUsesBothHalvesOfTheTableOverWholeBlocks)
{
    Table table = equalPower(1024);
    float const* t = table.getData();
    for (bool rising : {true, false}) {
        TwoLevelRing r(4096, rising ? 0.0f : 1.0f, rising ? 1.0f : 0.0f);
        XfadeDelay tap(r.ring, table, 256, false);
        tap.setDelayInSamples(2048);
        run(tap, 256);
        while (tap.crossfading)
            run(tap, 256);
        ASSERT_EQ(tap.currentDelay, 2048);

        tap.setDelayInSamples(0); // the newer half from now on
        // Only the tap whose level is 1 contributes, so the output equals its weight: the incoming
        // tap's from entries 0 to 511 when rising, the outgoing tap's from 512 to 1023 when
        // falling.
        int const base = rising ? 0 : 512;
        for (int block = 0; block < 2; ++block) {
            EXPECT_TRUE(tap.crossfading);
            std::vector<float> const out = run(tap, 256);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(out[i], t[base + 256 * block + i]) << (rising ? "rising" : "falling") << " block " << block << " sample " << i;
        }
        EXPECT_FALSE(tap.crossfading) << "exactly two blocks";
        EXPECT_EQ(tap.currentDelay, 0);
        EXPECT_EQ(run(tap, 256), std::vector<float>(256, rising ? 1.0f : 0.0f));
    }
}

TEST(XfadeDelay, BlockLongerThanTheFade)
{
    Table table = equalPower(1024);
    TwoLevelRing r(4096, 0.0f, 1.0f);
    XfadeDelay tap(r.ring, table, 1000, false);
    tap.setDelayInSamples(2048);
    // One block of 1000 covers the whole 512-sample fade, so the tap has arrived at 2048 without a
    // loop.
    run(tap, 1000);
    tap.setDelayInSamples(0);
    std::vector<float> const out = run(tap, 1000);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(out[i], table.getData()[i]) << i;
    for (int i = 512; i < 1000; ++i)
        ASSERT_EQ(out[i], 1.0f) << i;
    EXPECT_FALSE(tap.crossfading);
}

TEST(XfadeDelay, FadeShorterThanAWholeNumberOfBlocksJumpsAtTheEnd)
{
    Table table(1024);
    table.generateLinear();
    TwoLevelRing r(4096, 0.0f, 1.0f);
    XfadeDelay tap(r.ring, table, 200, false);
    tap.setDelayInSamples(2048);
    while (tap.crossfading)
        run(tap, 200);
    tap.setDelayInSamples(0);
    std::vector<float> const first = run(tap, 200);
    // Only whole blocks are faded: 512 / 200 gives 2 blocks, or 400 samples. The last weight is
    // therefore entry 399 of the linear rise, about 0.78, and the next block goes straight to 1.
    std::vector<float> const second = run(tap, 200);
    EXPECT_FALSE(tap.crossfading);
    EXPECT_EQ(second[199], 399.0f / 512.0f) << "short of full level";
    EXPECT_EQ(run(tap, 200), std::vector<float>(200, 1.0f));
    EXPECT_EQ(first[0], 0.0f);
}

TEST(XfadeDelay, RequestsDuringAFadeAndRepeatsAreIgnored)
{
    Table table = equalPower(64);
    CircularBuffer ring(1000, 48000.0f);
    XfadeDelay tap(ring, table, 8, false);
    tap.setDelayInSamples(0);
    EXPECT_FALSE(tap.crossfading) << "same delay as the current one";
    tap.setDelayInSamples(100);
    EXPECT_TRUE(tap.crossfading);
    // Dropped rather than queued: the fade to 100 runs to its end, and 300 is not taken up
    // afterwards.
    tap.setDelayInSamples(300);
    EXPECT_EQ(tap.targetDelay, 100);
    while (tap.crossfading)
        run(tap, 8);
    EXPECT_EQ(tap.currentDelay, 100);
    tap.setDelayInSamples(100);
    EXPECT_FALSE(tap.crossfading);
}

TEST(XfadeDelay, DelayInMillisecondsIsClampedToTheRing)
{
    Table table = equalPower(64);
    CircularBuffer ring(4800, 48000.0f);
    struct Case {
        float ms;
        int delay;
    };
    // Clamped while still floats: NaN, infinite and huge values do not convert.
    for (Case c : {Case{2.5f, 120}, Case{-3.0f, 0}, Case{200.0f, 4800}, Case{1e30f, 4800}, Case{INFINITY, 4800},
                   Case{std::nanf(""), 0}}) {
        XfadeDelay tap(ring, table, 8, true);
        // Moves the tap off its initial delay of 0, where a request for 0 would be ignored as a
        // repeat and the cases clamped to 0 would prove nothing.
        tap.setDelayInSamples(7);
        while (tap.crossfading)
            run(tap, 8);
        tap.setDelayInMs(c.ms);
        EXPECT_EQ(tap.targetDelay, c.delay) << c.ms << " ms";
    }
}

TEST(XfadeDelay, HalfRateTapReadsEverySecondSample)
{
    Table table = equalPower(64);
    CircularBuffer ring(256, 48000.0f);
    std::vector<float> in(256);
    for (int i = 0; i < 256; ++i)
        in[i] = float(i + 1);
    // Each sample holds its position plus one, so an output value names the ring position it came
    // from.
    ring.write(in.data(), 256);
    XfadeDelay tap(ring, table, 16, true);
    tap.setDelayInSamples(10);
    while (tap.crossfading)
        run(tap, 16);
    std::vector<float> const out = run(tap, 16);
    // Sixteen outputs span 32 ring samples that end 10 before the newest one, so the values run
    // from 215 to 245 in steps of 2. The delay itself still counts ring samples, not output
    // samples.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(out[k], float(256 - 10 - 32 + 2 * k + 1)) << k;
}

TEST(XfadeDelay, RefusesAnEmptyBuffer)
{
    Table table(16);
    CircularBuffer ring(64, 48000.0f);
    try {
        XfadeDelay tap(ring, table, 0, false);
        FAIL();
    } catch (BufferSizeException const& e) {
        // The whole text is compared, so the number inside the message is fixed too and must not
        // follow edits to the constructor's source.
        EXPECT_EQ(std::string(e.what()), "Bad buffer size. Line: 1149 at: XfadeDelay");
    }
}

} // namespace
} // namespace DSP
} // namespace ZEV

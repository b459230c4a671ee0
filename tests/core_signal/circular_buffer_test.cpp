/*
 * Checks a ring buffer against a numbered stream: counting makes blocks whose values are stream
 * positions, write appends them, and readBack and readHalf fetch samples ending a given delay
 * before the write position. A wrong value therefore shows where the read went. The rings are
 * local to their tests, and the order of writes within a test fixes the expected numbers.
 */
#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_Exceptions.h"
#include "test_signals.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

// Values 1, 2, 3, ... so that every sample names its position in the stream.
std::vector<float> counting(int from, int n)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = float(from + i);
    return v;
}

std::vector<float> readBack(CircularBuffer const& ring, int delay, int n)
{
    // The streams hold no -1, so an output slot that the read left untouched stays visible.
    std::vector<float> out(n, -1.0f);
    ring.read(out.data(), delay, n);
    return out;
}

std::vector<float> readHalf(CircularBuffer const& ring, int delay, int n)
{
    std::vector<float> out(n, -1.0f);
    ring.readHalfSampleRate(out.data(), delay, n);
    return out;
}

TEST(CircularBuffer, WrapsAndReadsAcrossTheEnd)
{
    CircularBuffer ring(8, 48000.0f);
    ring.write(counting(1, 5).data(), 5);
    ring.write(counting(6, 5).data(), 5);
    // Ten samples in a ring of 8 put the next write at 10 - 8 = 2; samples 1 and 2 are overwritten
    // and 3 to 10 remain.
    EXPECT_EQ(ring.writeIndex, 2);
    EXPECT_EQ(readBack(ring, 0, 4), (std::vector<float>{7, 8, 9, 10}));
    EXPECT_EQ(readBack(ring, 3, 4), (std::vector<float>{4, 5, 6, 7}));
    // Four samples ending 6 back would need 10 places. The delay drops to 8 - 4 = 4, which returns
    // the oldest four samples still held.
    EXPECT_EQ(readBack(ring, 6, 4), (std::vector<float>{3, 4, 5, 6})) << "delay reduced to size - n";
    EXPECT_EQ(readHalf(ring, 0, 3), (std::vector<float>{5, 7, 9})) << "6, 4 and 2 places before the end";
}

TEST(CircularBuffer, BlockEndingAtTheEndOfTheRing)
{
    CircularBuffer ring(8, 48000.0f);
    ring.write(counting(1, 3).data(), 3);
    ring.write(counting(4, 5).data(), 5);
    // 3 + 5 fills the ring exactly, so the index has to wrap to 0 instead of resting at 8, one
    // past the last place.
    EXPECT_EQ(ring.writeIndex, 0);
    EXPECT_EQ(readBack(ring, 0, 3), (std::vector<float>{6, 7, 8}));
    EXPECT_EQ(readBack(ring, 0, 8), counting(1, 8));
}

// Every read against the stream it came from, over many random blocks.
TEST(CircularBuffer, ReadsMatchTheWrittenStream)
{
    std::mt19937 gen(4);
    for (int size : {1, 7, 64, 100}) {
        CircularBuffer ring(size, 48000.0f);
        std::vector<float> stream;
        for (int round = 0; round < 400; ++round) {
            int const n = std::uniform_int_distribution<int>(0, size)(gen);
            std::vector<float> const block = counting(int(stream.size()) + 1, n);
            ring.write(block.data(), n);
            stream.insert(stream.end(), block.begin(), block.end());

            int const len = int(stream.size());
            int const m = std::uniform_int_distribution<int>(0, std::min(size, len))(gen);
            int const delay = std::uniform_int_distribution<int>(0, size + 3)(gen);
            int const d = std::min(delay, size - m);
            std::vector<float> expected;
            for (int i = 0; i < m; ++i) {
                // A negative position lies before the first sample and must read as 0. With size
                // 7, len 5, m 2 and delay 9, d is 5 and the positions are -2 and -1.
                int const pos = len - d - m + i;
                expected.push_back(pos >= 0 ? stream[pos] : 0.0f);
            }
            ASSERT_EQ(readBack(ring, delay, m), expected) << "size " << size << " round " << round;

            int const h = std::uniform_int_distribution<int>(0, std::min(size, len) / 2)(gen);
            // The half-rate read spans 2h places for h outputs, so its delay is limited to size -
            // 2h.
            int const dh = std::min(delay, size - 2 * h);
            std::vector<float> expectedHalf;
            for (int k = 0; k < h; ++k) {
                // The newest sample of the span is skipped: len 10, h 3 and dh 0 give positions 4,
                // 6 and 8, which hold the values 5, 7 and 9.
                int const pos = len - dh - 2 * h + 2 * k;
                expectedHalf.push_back(pos >= 0 ? stream[pos] : 0.0f);
            }
            ASSERT_EQ(readHalf(ring, delay, h), expectedHalf) << "size " << size << " round " << round;
        }
    }
}

// A block longer than the ring keeps only its last samples, and reads of
// more than the ring holds give 0 for what is no longer there.
TEST(CircularBuffer, StaysInsideTheRingForOversizedRequests)
{
    CircularBuffer ring(100, 8000.0f);
    ring.write(counting(1, 3).data(), 3);
    ring.write(counting(4, 150).data(), 150);
    EXPECT_EQ(ring.writeIndex, 53);
    std::vector<float> expected(50, 0.0f);
    for (float v : counting(54, 100))
        expected.push_back(v);
    EXPECT_EQ(readBack(ring, 0, 150), expected);
    EXPECT_EQ(readBack(ring, INT_MAX, 10), counting(54, 10));
    EXPECT_EQ(readBack(ring, -5, 3), counting(151, 3));

    std::vector<float> const h = readHalf(ring, INT_MAX, 80);
    for (int k = 0; k < 80; ++k) {
        // 80 outputs span 160 samples but the ring holds 100, so the first 60 / 2 = 30 outputs are
        // 0. Output 30 is 2 * 30 - 6 = 54, the oldest sample left.
        float const want = (k < 30) ? 0.0f : float(2 * k - 6);
        ASSERT_EQ(h[k], want) << k;
    }

    ring.write(counting(154, 250).data(), 250); // more than twice the ring
    EXPECT_EQ(ring.writeIndex, 3);
    EXPECT_EQ(readBack(ring, 0, 100), counting(304, 100));
}

TEST(CircularBuffer, RefusesBadArguments)
{
    // Turns the outcome of a constructor into text, so one comparison covers both acceptance and
    // the exact message. Other exception types escape and fail the test.
    auto message = [](auto build) {
        try {
            build();
        } catch (ExceptionWithInfo const& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    std::string const badRate988 = "Bad sample rate. Line: 988 at: CircularBuffer";
    std::string const badSize989 = "Bad buffer size. Line: 989 at: CircularBuffer";
    // Both arguments are bad here and the rate is reported, so the rate check has to come before
    // the size check.
    EXPECT_EQ(message([] { CircularBuffer r(0, 0.0f); }), badRate988);
    EXPECT_EQ(message([] { CircularBuffer r(16, -1.0f); }), badRate988);
    EXPECT_EQ(message([] { CircularBuffer r(0, 48000.0f); }), badSize989);
    EXPECT_EQ(message([] { CircularBuffer r(500.0f, 0.0f); }), badRate988);
    EXPECT_EQ(message([] { CircularBuffer r(500.0f, std::nanf("")); }), badRate988);
    // 0.01 ms at 48 kHz is 0.48 samples, less than one, and is refused like a size of 0.
    EXPECT_EQ(message([] { CircularBuffer r(0.01f, 48000.0f); }), badSize989);
    EXPECT_EQ(message([] { CircularBuffer r(std::nanf(""), 48000.0f); }), badSize989);
    EXPECT_EQ(message([] { CircularBuffer r(INFINITY, 48000.0f); }), badSize989);
    EXPECT_EQ(message([] { CircularBuffer r(1e30f, 48000.0f); }), badSize989);
}

TEST(CircularBuffer, LengthInMillisecondsHoldsAtLeastTwoBlocks)
{
    EXPECT_EQ(CircularBuffer(500.0f, 48000.0f).getSize(), 24000);
    EXPECT_EQ(CircularBuffer(500.0f, 48000.0f, 4096).getSize(), 24000);
    EXPECT_EQ(CircularBuffer(500.0f, 8000.0f).getSize(), 4000);
    // 500 ms at 8 kHz is 4000 samples, fewer than two blocks of 4096, so the size is raised to
    // 8192.
    EXPECT_EQ(CircularBuffer(500.0f, 8000.0f, 4096).getSize(), 8192);
    CircularBuffer const ring(500.0f, 44100.0f);
    EXPECT_EQ(ring.getSampleRate(), 44100.0f);
    EXPECT_EQ(readBack(ring, 0, 4), std::vector<float>(4, 0.0f)) << "zero-filled";
}

} // namespace
} // namespace DSP
} // namespace ZEV

// Shared HRTF data: which tables each type generates, the rate check, whole
// tables against reviewed checksums, and the highest rate the engine meets.
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_HrtfHqPanner.h"
#include "engine/spatial/Zv_HrtfStandardPanner.h"
#include "engine/spatial/Zv_SharedDataImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace ZEV;

using HrtfType = SharedData::HrtfType;

// The half-rate tables follow their own rule: Standard and HighQuality bring both rates,
// StandardFullRate only the full one. A value outside the named types, here 7, acts like None and
// generates nothing.
TEST(SharedData, EachTypeGeneratesItsTables)
{
    struct Case {
        HrtfType type;
        bool standard, standardHalf, hq, hqHalf;
    };
    for (Case c : { Case { HrtfType::All, true, true, true, true }, Case { HrtfType::Standard, true, true, false, false },
             Case { HrtfType::HighQuality, false, false, true, true },
             Case { HrtfType::StandardFullRate, true, false, false, false },
             Case { HrtfType::None, false, false, false, false }, Case { HrtfType(7), false, false, false, false } }) {
        SharedDataImpl data(16000.0f, c.type);
        int const t = int(c.type);
        EXPECT_EQ(data.sampleRate, 16000.0f);
        EXPECT_EQ(data.getStandardHrtf().generated, c.standard) << t;
        EXPECT_EQ(data.getStandardHrtfAtHalfSr().generated, c.standardHalf) << t;
        EXPECT_EQ(data.getHqHrtf().generated, c.hq) << t;
        EXPECT_EQ(data.getHqHrtfAtHalfSr().generated, c.hqHalf) << t;
        EXPECT_EQ(data.anyHrtfGenerated(), c.standard || c.hq) << t;
        if (c.standard) {
            EXPECT_EQ(data.standardHrtf.sampleRate, 16000.0f);
        }
        if (c.standardHalf) {
            EXPECT_EQ(data.standardHrtfAtHalfSr.sampleRate, 8000.0f);
        }
        if (c.hqHalf) {
            EXPECT_EQ(data.hqHrtfAtHalfSr.sampleRate, 8000.0f);
            // 91 taps at 44.1 kHz scale to 91 * 8000 / 44100 = 16.5 here, rounded up to 17.
            EXPECT_EQ(data.hqHrtfAtHalfSr.numTaps, 17);
        }
        // Through the engine interface.
        SharedData const& shared = data;
        EXPECT_EQ(shared.anyHrtfGenerated(), c.standard || c.hq) << t;
    }
}

TEST(SharedData, RateNotAboveZeroThrows)
{
    // NaN is neither above nor below zero: a check written as rate <= 0 would let it pass, so the
    // constructor has to reject whatever is not greater than zero.
    for (float rate : { 0.0f, -48000.0f, std::nanf("") }) {
        try {
            SharedDataImpl data(rate, HrtfType::All);
            ADD_FAILURE() << rate;
        } catch (SampleRateException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad sample rate. Line: 15 at: SharedDataImpl");
        }
    }
}

// sum and sumOfSquares stay the same when taps trade places; weighted is there to notice that.
struct Checksum {
    double sum = 0.0, sumOfSquares = 0.0, weighted = 0.0;
};

// Three sums over a whole table; the weighted one depends on where each tap sits.
Checksum checksum(HrtfTableBase const& table)
{
    Checksum c;
    float const* taps = table.coefficients->get();
    for (int d = 0; d < HrtfTableBase::kDirections; ++d) {
        for (int t = 0; t < table.numTaps; ++t) {
            // Taps of one direction lie together: with 35 taps, tap 3 of direction 2 is at 2 * 35
            // + 3 = 73. Adding up in double keeps rounding small over more than a million floats.
            double const v = taps[d * table.numTaps + t];
            c.sum += v;
            c.sumOfSquares += v * v;
            // Since a row has 180 azimuths, the period of 181 shifts the weights by one from row
            // to row: direction 0 weighs 1 and direction 180, the start of the next row, weighs
            // 181. With a period of 180, swapped rows would give the same sum.
            c.weighted += v * (1.0 + t) * (1.0 + (d % 181));
        }
    }
    return c;
}

// The tolerance is relative: a sum of 15808.8 may be off by about 0.03. The squares need no fabs
// because their sum cannot be negative.
void expectChecksum(HrtfTableBase const& table, Checksum expected, char const* name)
{
    Checksum const c = checksum(table);
    EXPECT_NEAR(c.sum, expected.sum, 2e-6 * std::fabs(expected.sum)) << name;
    EXPECT_NEAR(c.sumOfSquares, expected.sumOfSquares, 2e-6 * expected.sumOfSquares) << name;
    EXPECT_NEAR(c.weighted, expected.weighted, 2e-6 * std::fabs(expected.weighted)) << name;
}

// From an independent double-precision implementation of the generators
// (golden_checksums.py in this folder); the engine's single precision agrees
// to about 1e-7.
TEST(SharedData, WholeTablesMatchReviewedChecksums)
{
    Checksum const standard48k { 15808.79269, 22829.05405, 23275481.47 };
    // Each high-quality direction sums to 1, so the plain sum is the number of directions, 91 *
    // 180 = 16380.
    Checksum const hq48k { 16380, 13403.82871, 17680410.31 };
    Checksum const standard24k { 6459.830722, 3341.605166, 1555417.686 };
    Checksum const hq24k { 16380, 28304.6312, 5580264.79 };
    Checksum const standard44k { 14503.9806, 17551.7309, 19658624.63 };

    SharedDataImpl at48k(48000.0f, HrtfType::All);
    ASSERT_EQ(at48k.standardHrtf.numTaps, 35);
    ASSERT_EQ(at48k.hqHrtf.numTaps, 100);
    ASSERT_EQ(at48k.standardHrtfAtHalfSr.numTaps, 18);
    ASSERT_EQ(at48k.hqHrtfAtHalfSr.numTaps, 50);
    expectChecksum(at48k.standardHrtf, standard48k, "standard 48k");
    expectChecksum(at48k.hqHrtf, hq48k, "hq 48k");
    expectChecksum(at48k.standardHrtfAtHalfSr, standard24k, "standard 24k");
    expectChecksum(at48k.hqHrtfAtHalfSr, hq24k, "hq 24k");
    SharedDataImpl at44k(44100.0f, HrtfType::StandardFullRate);
    expectChecksum(at44k.standardHrtf, standard44k, "standard 44.1k");
}

// 384 kHz: the high-quality tables need 793 and 397 taps per direction.
TEST(SharedData, AllTablesAt384kHz)
{
    SharedDataImpl data(384000.0f, HrtfType::All);
    EXPECT_EQ(data.standardHrtf.numTaps, 279);
    EXPECT_EQ(data.hqHrtf.numTaps, 793);
    EXPECT_EQ(data.standardHrtfAtHalfSr.numTaps, 140);
    EXPECT_EQ(data.hqHrtfAtHalfSr.numTaps, 397);
    for (HrtfTableBase const* table : { &data.hqHrtf, &data.hqHrtfAtHalfSr }) {
        for (int e = -90; e <= 90; e += 30) {
            for (int a = -180; a < 180; a += 30) {
                float const* taps = table->getCoefficients(a, e);
                double s = 0.0;
                for (int t = 0; t < table->numTaps; ++t) {
                    ASSERT_TRUE(std::isfinite(taps[t]));
                    s += taps[t];
                }
                // The taps of a direction sum to its gain at 0 Hz, which has to stay 1 at this
                // length too.
                EXPECT_NEAR(s, 1.0, 1e-4) << table->numTaps << " " << a << " " << e;
            }
        }
    }
    // The standard tables are not normalised to 1 (at 48 kHz their sum is 15808.8 over 16380
    // directions), so only finite values are asked for, over the whole storage.
    for (HrtfTableBase const* table : { &data.standardHrtf, &data.standardHrtfAtHalfSr }) {
        float const* taps = table->coefficients->get();
        for (int i = 0; i < table->coefficients->size; ++i)
            ASSERT_TRUE(std::isfinite(taps[i])) << i;
    }
    // Declared after data, the panners are destroyed before the tables whose address they were
    // given.
    HrtfHqPanner hq(384000.0f, 512, &data, false, true);
    HrtfStandardPanner standard(384000.0f, 512, &data, true, true);
    AudioBufferList in(512, 1), out(512, 2);
    for (int i = 0; i < 512; ++i)
        in.channels[0][i] = std::sin(0.05f * i);
    // The casts give both list elements the same type; a braced list of two different pointer
    // types does not compile in a range-for.
    for (Panner* p : { static_cast<Panner*>(&hq), static_cast<Panner*>(&standard) }) {
        p->setAziEle(-120.0f, 20.0f);
        ASSERT_EQ(p->process(in, out, 512, 0), 0);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(out.channels[0][i]) && std::isfinite(out.channels[1][i]));
    }
}

} // namespace

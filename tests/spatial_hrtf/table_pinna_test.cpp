// Table layout and lookup on the two-degree grid, and the pinna filter that
// reads it. A marker table records each direction's arguments in its taps.
#include "engine/core/Zv_VmDSP.h"
#include "engine/spatial/Zv_HrtfTable.h"
#include "engine/spatial/Zv_Pinna.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ZEV::HrtfTableBase;
using ZEV::Pinna;

// Tap 0: azimuth, tap 1: elevation, tap 2: rate, tap 3: call number, the
// rest a pseudo-random response of the direction (or 0 without withResponse).
class MarkerTable : public HrtfTableBase {
public:
    // taps is the count at 44.1 kHz; generate scales it to the rate. It must still leave at least
    // four, since the first four taps hold the markers.
    explicit MarkerTable(int taps, bool withResponse = true)
        : HrtfTableBase(taps)
        , response(withResponse)
    {
    }
    void generateCoefficients(float azimuth, float elevation, float rate, int n, float* out) const override
    {
        out[0] = azimuth;
        out[1] = elevation;
        out[2] = rate;
        // calls is mutable because this method is const. Up to 16379 the number fits a float
        // exactly.
        out[3] = float(calls++);
        if (!response)
            return;
        // The offset keeps the sum positive, as a negative float has no defined conversion to
        // unsigned: the lowest direction gives -180 * 7 - 90 * 1013 + 100000 = 7570.
        unsigned state = unsigned(azimuth * 7 + elevation * 1013 + 100000);
        for (int t = 4; t < n; ++t) {
            state = state * 1664525u + 1013904223u;
            out[t] = float(int(state >> 9) % 2001 - 1000) / 1000.0f;
        }
    }
    bool response;
    mutable int calls = 0;
};

// Counts are given for 44.1 kHz and round up: 32 * 48000 / 44100 = 34.8 becomes 35, while an exact
// result such as 8 at 11025 Hz gains no extra tap.
TEST(HrtfTable, TapCountFollowsTheRate)
{
    struct Case {
        float rate;
        int standard, hq;
    };
    for (Case c : { Case { 44100, 32, 91 }, Case { 48000, 35, 100 }, Case { 22050, 16, 46 }, Case { 24000, 18, 50 },
             Case { 96000, 70, 199 }, Case { 192000, 140, 397 }, Case { 11025, 8, 23 } }) {
        MarkerTable standard(32, false), hq(91, false);
        standard.generate(c.rate);
        hq.generate(c.rate);
        EXPECT_EQ(standard.numTaps, c.standard) << c.rate;
        EXPECT_EQ(hq.numTaps, c.hq) << c.rate;
        EXPECT_EQ(hq.coefficients->size, 16380 * c.hq) << c.rate;
    }
}

TEST(HrtfTable, GridLayoutAndLookup)
{
    MarkerTable table(32);
    EXPECT_FALSE(table.generated);
    EXPECT_EQ(table.sampleRate, 0.0f);
    EXPECT_EQ(table.coefficients, nullptr);
    EXPECT_EQ(table.getCoefficients(0, 0), nullptr);

    table.generate(48000.0f);
    ASSERT_TRUE(table.generated);
    ASSERT_EQ(table.numTaps, 35);
    EXPECT_EQ(table.sampleRate, 48000.0f);
    ASSERT_EQ(table.coefficients->size, 16380 * 35);
    float const* base = table.coefficients->get();
    // Rows of elevation outside, columns of azimuth inside, in call order.
    for (int r = 0; r < 91; ++r) {
        for (int c = 0; c < 180; ++c) {
            // Direction index times taps per direction: azimuth -178 at elevation -88 is row 1,
            // column 1, so it starts at 181 * 35.
            float const* d = base + (180 * r + c) * 35;
            ASSERT_EQ(d[0], float(-180 + 2 * c));
            ASSERT_EQ(d[1], float(-90 + 2 * r));
            ASSERT_EQ(d[2], 48000.0f);
            ASSERT_EQ(d[3], float(180 * r + c));
        }
    }
    EXPECT_EQ(table.getCoefficients(0, 0), base + 8190 * 35);
    EXPECT_EQ(table.getCoefficients(-180, -90), base);
    EXPECT_EQ(table.getCoefficients(179, 90), base + (180 * 90 + 179) * 35);
    // Halves truncate toward zero.
    EXPECT_EQ(table.getCoefficients(3, -3)[0], 2.0f);
    // The signed angle is halved before the offset is added: -3 / 2 = -1 gives row 44, which is -2
    // degrees. Adding 90 first would give row 43 and -4 degrees.
    EXPECT_EQ(table.getCoefficients(3, -3)[1], -2.0f);

    table.destroy();
    EXPECT_FALSE(table.generated);
    EXPECT_EQ(table.getCoefficients(0, 0), nullptr);
    // destroy keeps the storage, so a lookup has to go by generated and not by the pointer.
    EXPECT_NE(table.coefficients, nullptr);
}

TEST(Pinna, SnapsTowardZeroOnTheGrid)
{
    MarkerTable table(32);
    table.generate(44100.0f);
    Pinna pinna(table);
    EXPECT_EQ(pinna.taps.size, 32);
    EXPECT_EQ(pinna.taps[0], 0.0f); // starts at the front
    EXPECT_EQ(pinna.taps[1], 0.0f);
    EXPECT_EQ(pinna.taps[3], 8190.0f);
    struct Case {
        float azimuth, elevation, gridAzimuth, gridElevation;
    };
    // The limits themselves land one step inside: 180 gives 178, 90 gives 88 and -95 gives -88,
    // although the table has a row at 90.
    for (Case c : { Case { 3.7f, 0, 2, 0 }, Case { 2, 0, 2, 0 }, Case { -3.7f, -3.7f, -2, -2 }, Case { 1.9f, -1.9f, 0, 0 },
             Case { 180, 0, 178, 0 }, Case { -180, 0, -178, 0 }, Case { 0, -95, 0, -88 }, Case { 0, 90, 0, 88 },
             Case { 179.9f, 89.9f, 178, 88 }, Case { -91, 45, -90, 44 } }) {
        pinna.setAziEle(c.azimuth, c.elevation);
        EXPECT_EQ(pinna.taps[0], c.gridAzimuth) << c.azimuth << " " << c.elevation;
        EXPECT_EQ(pinna.taps[1], c.gridElevation) << c.azimuth << " " << c.elevation;
    }
}

TEST(Pinna, FiltersWithTheDirectionsTapsAcrossBlocks)
{
    ZEV::VmDSP flush;
    MarkerTable table(32);
    table.generate(48000.0f);
    Pinna pinna(table);
    pinna.setAziEle(-44.0f, 20.0f);
    std::vector<float> const taps(pinna.taps.get(), pinna.taps.get() + 35);
    EXPECT_EQ(taps[0], -44.0f);

    std::vector<float> x(300);
    for (int i = 0; i < 300; ++i)
        x[i] = std::sin(0.37f * i) + 0.25f * std::cos(1.9f * i);
    std::vector<float> y = x;
    int offset = 0;
    // Blocks of 1, 7 and 3 samples are shorter than the 35 taps, so the history must reach back
    // over several blocks.
    for (int block : { 1, 7, 64, 3, 100, 125 }) {
        pinna.process(y.data() + offset, block);
        offset += block;
    }
    ASSERT_EQ(offset, 300);
    for (int i = 0; i < 300; ++i) {
        double expected = 0.0;
        for (int k = 0; k < 35 && k <= i; ++k)
            expected += double(taps[k]) * x[i - k];
        // Taps 2 and 3 hold the rate and a call number, so outputs can run into the tens of
        // thousands and the tolerance grows with them.
        ASSERT_NEAR(y[i], expected, 1e-4 * (1.0 + std::fabs(expected))) << i;
    }

    // A cleared history forgets the past.
    pinna.resetStateBuffers();
    // 40 samples outlast the 35 taps, so anything left in the history would come out.
    std::vector<float> silence(40, 0.0f);
    pinna.process(silence.data(), 40);
    for (float v : silence)
        EXPECT_EQ(v, 0.0f);
}

TEST(Pinna, UngeneratedTableGivesSilence)
{
    ZEV::VmDSP flush;
    MarkerTable table(32);
    Pinna pinna(table);
    std::vector<float> x(64, 1.0f);
    pinna.setAziEle(30.0f, 10.0f);
    pinna.process(x.data(), 64);
    for (float v : x)
        EXPECT_EQ(v, 0.0f);

    // Generated later (now 35 taps), it is seen at the next lookup, within
    // the Pinna's own 32 taps.
    table.generate(48000.0f);
    // The angles are unchanged, yet the lookup must run again. The Pinna was built while the table
    // had 32 taps and takes just the first 32 of the 35.
    pinna.setAziEle(30.0f, 10.0f);
    EXPECT_EQ(pinna.taps[0], 30.0f);
    EXPECT_EQ(pinna.taps[31], table.getCoefficients(30, 10)[31]);
    table.destroy();
    pinna.setAziEle(30.0f, 10.0f);
    EXPECT_EQ(pinna.taps[0], 0.0f);
}

} // namespace

// The two HRTF table generators: constants, echo model, agreement with the
// whole-buffer procedure, symmetries and normalisation.
#include "literal_generators.h"

#include "engine/spatial/Zv_HrtfGeneratorStages.h"
#include "engine/spatial/Zv_HrtfHqTable.h"
#include "engine/spatial/Zv_HrtfStandardTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

using ZEV::HrtfHqTable;
using ZEV::HrtfStandardTable;

constexpr float kPi = 3.1415927f;

int tapsAt(int baseTaps, float rate)
{
    return int(std::ceil(float(baseTaps) * (rate / 44100.0f)));
}

std::vector<float> standardResponse(float azimuth, float elevation, float rate)
{
    int const n = tapsAt(32, rate);
    std::vector<float> out(n, -1.0f);
    HrtfStandardTable().generateCoefficients(azimuth, elevation, rate, n, out.data());
    return out;
}

std::vector<float> hqResponse(float azimuth, float elevation, float rate)
{
    int const n = tapsAt(91, rate);
    std::vector<float> out(n, -1.0f);
    HrtfHqTable().generateCoefficients(azimuth, elevation, rate, n, out.data());
    return out;
}

double sum(float const* v, int n)
{
    return std::accumulate(v, v + n, 0.0);
}

void expectMirrored(float const* taps, int length, int from, int to, char const* name)
{
    for (int k = from; k <= to; ++k)
        EXPECT_EQ(taps[k], taps[length - 1 - k]) << name << " tap " << k;
}

TEST(HrtfGeneratorConstants, SumsSymmetriesAndListedTaps)
{
    EXPECT_NEAR(sum(HrtfStandardTable::pin_upfir, 15), 3.968, 5e-4);
    EXPECT_NEAR(sum(HrtfStandardTable::pin_downfir, 51), 1.000, 5e-4);
    EXPECT_NEAR(sum(HrtfStandardTable::pFirstLowpass, 41), 1.000, 5e-4);

    expectMirrored(HrtfStandardTable::pin_upfir, 15, 8, 10, "pin_upfir");
    expectMirrored(HrtfStandardTable::pin_upfir, 15, 12, 14, "pin_upfir");
    EXPECT_EQ(HrtfStandardTable::pin_upfir[11], -7.59e-16f);
    EXPECT_EQ(HrtfStandardTable::pin_upfir[7], 1.0f);
    expectMirrored(HrtfStandardTable::pin_downfir, 51, 26, 50, "pin_downfir");
    expectMirrored(HrtfStandardTable::pTimbreCorrectionCoeffs44, 27, 14, 26, "timbre44");
    expectMirrored(HrtfStandardTable::pFirstLowpass, 41, 21, 40, "lowpass");
    for (int k = 0; k < 51; ++k)
        EXPECT_EQ(HrtfHqTable::downsample_fir[k], HrtfStandardTable::pin_downfir[k]) << k;
    for (int k = 31; k <= 58; ++k)
        EXPECT_EQ(HrtfHqTable::compensation_filter_44[k], HrtfHqTable::compensation_filter_44[60 - k]) << k;
    EXPECT_EQ(HrtfHqTable::compensation_filter_44[59], 0.0f);
    EXPECT_EQ(HrtfHqTable::compensation_filter_44[60], 0.0f);

    // The listed values at both ends and in the middle of each table.
    struct Tap {
        float const* table;
        int index;
        float value;
    };
    for (Tap t : { Tap { HrtfStandardTable::pin_downfir, 0, -6e-06f }, Tap { HrtfStandardTable::pin_downfir, 25, 0.226757f },
             Tap { HrtfStandardTable::pTimbreCorrectionCoeffs44, 13, 1.16079f },
             Tap { HrtfStandardTable::pTimbreCorrectionCoeffs44, 1, 6.22422e-05f },
             Tap { HrtfStandardTable::pTimbreCorrectionCoeffs48, 0, 6.663413e-19f },
             Tap { HrtfStandardTable::pTimbreCorrectionCoeffs48, 14, 1.1082573f },
             Tap { HrtfStandardTable::pTimbreCorrectionCoeffs48, 29, -0.00054317474f },
             Tap { HrtfStandardTable::pFirstLowpass, 20, 0.453515f }, Tap { HrtfStandardTable::pFirstLowpass, 0, -2e-06f },
             Tap { HrtfHqTable::compensation_filter_44, 30, 1.009016f },
             Tap { HrtfHqTable::compensation_filter_44, 29, -0.123477f },
             Tap { HrtfHqTable::compensation_filter_44, 1, 1e-06f } })
        EXPECT_EQ(t.table[t.index], t.value) << t.index;
    EXPECT_NEAR(sum(HrtfStandardTable::pTimbreCorrectionCoeffs48, 30), 0.91296, 1e-4);
    EXPECT_NEAR(sum(HrtfHqTable::compensation_filter_44, 61), 1.10916, 1e-4);
}

TEST(HrtfGeneratorEchoes, FiveEchoesAtTheFrontAt44k)
{
    std::vector<float> h(40, 0.0f);
    ZEV::Internal::writePinnaEchoes(h.data(), int(h.size()), 0.0f, 0.0f, 1.0f);
    std::vector<float> expected(40, 0.0f);
    expected[0] = 1.0f;
    expected[2] = 0.5f;
    // Delays 7.5355, 10.5355, 14.5355 and 16.5355 split between taps k - 1 and k.
    double const fr = 5.0 * std::sqrt(0.5) - 3.0;
    expected[6] = float(-(1 - fr));
    expected[7] = float(-fr);
    expected[9] = float(0.5 * (1 - fr));
    expected[10] = float(0.5 * fr);
    expected[13] = float(-0.25 * (1 - fr));
    expected[14] = float(-0.25 * fr);
    expected[15] = float(0.25 * (1 - fr));
    expected[16] = float(0.25 * fr);
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(h[i], expected[i], 2e-6) << i;
    EXPECT_NEAR(h[6], -0.4645, 1e-4);
    EXPECT_NEAR(h[7], -0.5355, 1e-4);
}

TEST(HrtfGeneratorEchoes, ZenithKeepsBaseDelaysAndNegativeDelaysLandOnTapZero)
{
    // At the zenith every echo sits at B f, for any azimuth and rate.
    for (float f : { 0.5f, 1.0f, 48000.0f / 44100.0f, 2.0f }) {
        for (float azimuth : { -180.0f, -60.0f, 0.0f, 90.0f }) {
            std::vector<float> h(80);
            ZEV::Internal::writePinnaEchoes(h.data(), 80, azimuth, 90.0f, f);
            std::vector<float> expected = ZEVTest::literalEchoes(80, 0.0f, 0.0f, f);
            for (int i = 0; i < 80; ++i)
                EXPECT_NEAR(h[i], expected[i], 1e-6) << f << " " << azimuth << " " << i;
        }
    }
    // At 192 kHz and elevation -34 (0.5 f psi = 3 pi / 2) the second echo's
    // delay 5 f sin(...) + 4 f is negative: its weight -1 lands on tap 0 and
    // cancels the direct sound there.
    float const f = 192000.0f / 44100.0f;
    float const psi = kPi / 2.0f + 34.0f * kPi / 180.0f;
    ASSERT_LT(5.0f * f * std::sin(0.5f * f * psi) + 4.0f * f, 0.0f);
    std::vector<float> h(100);
    ZEV::Internal::writePinnaEchoes(h.data(), 100, 0.0f, -34.0f, f);
    EXPECT_NEAR(h[0], 0.0f, 1e-6);
    EXPECT_NEAR(sum(h.data(), 100), 1.0 + 0.5 - 1.0 + 0.5 - 0.25 + 0.25, 1e-6);
}

TEST(HrtfGeneratorShoulder, WorkedDelaysAndClampToLastTap)
{
    EXPECT_EQ(HrtfHqTable::shoulderTap(0.0f, 0.0f, 44100.0f, 91), 39); // 39.37 samples
    EXPECT_EQ(HrtfHqTable::shoulderTap(-90.0f, -90.0f, 44100.0f, 91), 90); // 287.67 samples, clamped
    EXPECT_EQ(HrtfHqTable::shoulderTap(-90.0f, -90.0f, 44100.0f, 400), 287);
    // Folded: a rear source has the shoulder delay of its front mirror image.
    EXPECT_EQ(HrtfHqTable::shoulderTap(150.0f, 10.0f, 48000.0f, 100), HrtfHqTable::shoulderTap(30.0f, 10.0f, 48000.0f, 100));
}

// Every rate the engine meets, and the ends of the range: the kept outputs of
// the table classes must equal the whole-buffer procedure's.
TEST(HrtfGenerators, AgreeWithTheWholeBufferProcedure)
{
    struct Direction {
        float azimuth, elevation;
    };
    std::vector<Direction> directions;
    for (float e : { -90.0f, -46.0f, 0.0f, 30.0f, 88.0f, 90.0f })
        for (float a : { -180.0f, -134.0f, -90.0f, -2.0f, 0.0f, 44.0f, 90.0f, 178.0f })
            directions.push_back({ a, e });
    for (float rate : { 11025.0f, 16000.0f, 22050.0f, 24000.0f, 44100.0f, 46000.0f, 48000.0f, 88200.0f, 96000.0f,
             192000.0f, 384000.0f }) {
        for (Direction d : directions) {
            std::vector<float> const standard = standardResponse(d.azimuth, d.elevation, rate);
            std::vector<float> const literal = ZEVTest::literalStandardResponse(d.azimuth, d.elevation, rate, int(standard.size()));
            for (size_t i = 0; i < standard.size(); ++i)
                ASSERT_EQ(standard[i], literal[i]) << "standard " << rate << " " << d.azimuth << " " << d.elevation << " " << i;
            if (rate < 16000.0f)
                continue; // 30 taps or fewer: nothing survives the compensation delay
            std::vector<float> const hq = hqResponse(d.azimuth, d.elevation, rate);
            std::vector<float> const hqLiteral = ZEVTest::literalHqResponse(d.azimuth, d.elevation, rate, int(hq.size()));
            for (size_t i = 0; i < hq.size(); ++i)
                ASSERT_EQ(hq[i], hqLiteral[i]) << "hq " << rate << " " << d.azimuth << " " << d.elevation << " " << i;
        }
    }
}

TEST(HrtfGenerators, BranchesByRate)
{
    // 22.05 kHz runs the band-limiting branch, whose delay removal shifts the
    // response: the direct sound's peak moves to the start.
    std::vector<float> const r22 = standardResponse(0.0f, 0.0f, 22050.0f);
    std::vector<float> const r44 = standardResponse(0.0f, 0.0f, 44100.0f);
    std::vector<float> const r48 = standardResponse(0.0f, 0.0f, 48000.0f);
    ASSERT_EQ(r22.size(), 16u);
    ASSERT_EQ(r44.size(), 32u);
    ASSERT_EQ(r48.size(), 35u);
    auto peakIndex = [](std::vector<float> const& v) {
        size_t best = 0;
        for (size_t i = 1; i < v.size(); ++i)
            if (std::fabs(v[i]) > std::fabs(v[best]))
                best = i;
        return best;
    };
    EXPECT_LT(peakIndex(r22), 3u);
    // From 44.1 kHz on, the timbre filter keeps its delay: 13 taps (44.1 kHz)
    // and the peak tap 14 of the 48 kHz filter.
    EXPECT_EQ(peakIndex(r44), 13u);
    EXPECT_EQ(peakIndex(r48), 14u);
}

TEST(HrtfGenerators, StandardIsSymmetricHighQualityIsNot)
{
    for (float rate : { 22050.0f, 48000.0f }) {
        for (float e : { -40.0f, 0.0f, 50.0f }) {
            for (float a : { 10.0f, 44.0f, 88.0f }) {
                std::vector<float> const r = standardResponse(a, e, rate);
                EXPECT_EQ(r, standardResponse(-a, e, rate)) << a << " " << e;
                EXPECT_EQ(r, standardResponse(180.0f - a, e, rate)) << a << " " << e;
                EXPECT_EQ(r, standardResponse(a - 180.0f, e, rate)) << a << " " << e;
            }
        }
    }
    // Front and back differ (unfolded spread), left and right differ (shoulder).
    EXPECT_NE(hqResponse(30.0f, 0.0f, 48000.0f), hqResponse(150.0f, 0.0f, 48000.0f));
    EXPECT_NE(hqResponse(60.0f, -40.0f, 48000.0f), hqResponse(-60.0f, -40.0f, 48000.0f));
}

TEST(HrtfGenerators, HighQualityHasUnitGainAndAZeroTail)
{
    for (float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 384000.0f }) {
        for (float e = -90.0f; e <= 90.0f; e += 30.0f) {
            for (float a = -180.0f; a < 180.0f; a += 46.0f) {
                std::vector<float> const r = hqResponse(a, e, rate);
                int const n = int(r.size());
                EXPECT_NEAR(sum(r.data(), n), 1.0, 2e-5) << rate << " " << a << " " << e;
                for (int i = n - 30; i < n; ++i)
                    ASSERT_EQ(r[i], 0.0f) << rate << " " << i;
            }
        }
    }
    // Below about 14.5 kHz the compensation delay leaves no tap; the response
    // is then a unit impulse (unit gain at 0 Hz, no NaN).
    std::vector<float> const low = hqResponse(30.0f, 0.0f, 11025.0f);
    ASSERT_EQ(low.size(), 23u);
    EXPECT_EQ(low[0], 1.0f);
    EXPECT_EQ(sum(low.data(), 23), 1.0);
}

} // namespace

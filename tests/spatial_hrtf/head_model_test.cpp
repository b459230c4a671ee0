// Head shadow and interaural delay: coefficients at worked points, filter
// responses measured on signals, and the delay's front-back mirror.
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_VmDSP.h"
#include "engine/spatial/Zv_HeadShadow.h"
#include "engine/spatial/Zv_Itd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using ZEV::HeadShadow;
using ZEV::Itd;

constexpr double kPiExact = 3.14159265358979323846;

// Steady-state gain of one ear at 0 Hz (constant input) and at half the rate
// (alternating input), after 4000 samples of settling.
struct EarGains {
    double dc, nyquist;
};

template <typename Filter> std::vector<EarGains> measureGains(Filter& filter)
{
    int const n = 4096;
    std::vector<float> dcL(n, 1.0f), dcR(n, 1.0f), nyL(n), nyR(n);
    for (int i = 0; i < n; ++i)
        nyL[i] = nyR[i] = (i % 2) ? -1.0f : 1.0f;
    filter.process(dcL.data(), dcR.data(), n);
    filter.process(nyL.data(), nyR.data(), n);
    // The alternating block starts from the constant block's state; the
    // last sample is long past the transient.
    return { { dcL[n - 1], -nyL[n - 1] }, { dcR[n - 1], -nyR[n - 1] } };
}

TEST(HeadShadow, CoefficientsAtTheWorkedPoints)
{
    ZEV::VmDSP flush;
    HeadShadow hs(48000.0f, false);
    hs.updateCoeffs(-90.0f, 0.0f);
    EXPECT_EQ(hs.leftCoeffs[0], 1.0f);
    EXPECT_NEAR(hs.leftCoeffs[1], -0.83732, 1e-5);
    EXPECT_NEAR(hs.leftCoeffs[2], 1.91866, 1e-5);
    EXPECT_NEAR(hs.leftCoeffs[3], -1.75598, 1e-5);
    EXPECT_NEAR(hs.rightCoeffs[1], -0.83732, 1e-5);
    EXPECT_NEAR(hs.rightCoeffs[2], 0.17321, 1e-5);
    EXPECT_NEAR(hs.rightCoeffs[3], -0.01053, 1e-5);

    float left[4], right[4];
    std::copy(hs.leftCoeffs, hs.leftCoeffs + 4, left);
    std::copy(hs.rightCoeffs, hs.rightCoeffs + 4, right);
    hs.updateCoeffs(90.0f, 25.0f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(hs.leftCoeffs[k], right[k]) << k;
        EXPECT_EQ(hs.rightCoeffs[k], left[k]) << k;
    }
    EXPECT_EQ(hs.elevation, 25.0f);

    float a0, a1, b0, b1;
    hs.calcCoeffs(-90.0f, 0.0f, a0, a1, b0, b1);
    EXPECT_EQ(b0, left[2]);
    EXPECT_EQ(b1, left[3]);

    // Straight ahead both ears get alpha = 1.05: (b0 - b1) / (1 - a1) is the gain at half the rate.
    HeadShadow fresh(48000.0f, false);
    for (float const* c : { fresh.leftCoeffs, fresh.rightCoeffs })
        EXPECT_NEAR((c[2] - c[3]) / (1.0f - c[1]), 1.05f, 1e-5f);
    fresh.updateCoeffs(0.0f, 0.0f);
    EXPECT_NEAR((fresh.leftCoeffs[2] - fresh.leftCoeffs[3]) / (1.0f - fresh.leftCoeffs[1]), 1.05f, 1e-5f);
}

TEST(HeadShadow, UnitGainAtDcAndShelfGainAtNyquistForEveryAzimuth)
{
    ZEV::VmDSP flush;
    for (float rate : { 22050.0f, 48000.0f, 96000.0f }) {
        for (int a = -180; a <= 180; a += 15) {
            HeadShadow hs(rate, false);
            hs.updateCoeffs(float(a), 0.0f);
            std::vector<EarGains> const g = measureGains(hs);
            double const thetaL = std::max(std::min(double(a), 180.0), -179.0) + 90.0;
            double const thetaR = std::max(std::min(double(-a), 180.0), -179.0) + 90.0;
            EXPECT_NEAR(g[0].dc, 1.0, 1e-5) << rate << " " << a;
            EXPECT_NEAR(g[1].dc, 1.0, 1e-5) << rate << " " << a;
            EXPECT_NEAR(g[0].nyquist, 0.95 * std::cos(thetaL * kPiExact / 180) + 1.05, 1e-4) << rate << " " << a;
            EXPECT_NEAR(g[1].nyquist, 0.95 * std::cos(thetaR * kPiExact / 180) + 1.05, 1e-4) << rate << " " << a;
        }
    }
}

TEST(HeadShadow, InterpolationGlidesThenAgrees)
{
    ZEV::VmDSP flush;
    HeadShadow gliding(48000.0f, true), stepping(48000.0f, false);
    EXPECT_EQ(gliding.leftFilter->shortRampLength, 95); // 96 samples
    EXPECT_EQ(gliding.leftFilter->longRampLength, 4799);
    EXPECT_FLOAT_EQ(gliding.leftFilter->jumpThreshold, 0.6f);
    gliding.updateCoeffs(-90.0f, 0.0f);
    stepping.updateCoeffs(-90.0f, 0.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    double earlyDifference = 0.0, lateDifference = 0.0;
    for (int block = 0; block < 60; ++block) { // 160 ms
        std::vector<float> l1(128), r1(128);
        for (int i = 0; i < 128; ++i)
            l1[i] = r1[i] = noise(rng);
        std::vector<float> l2 = l1, r2 = r1;
        gliding.process(l1.data(), r1.data(), 128);
        stepping.process(l2.data(), r2.data(), 128);
        for (int i = 0; i < 128; ++i) {
            double const d = std::fabs(l1[i] - l2[i]) + std::fabs(r1[i] - r2[i]);
            (block < 4 ? earlyDifference : lateDifference) = std::max(block < 4 ? earlyDifference : lateDifference, d);
        }
    }
    EXPECT_GT(earlyDifference, 0.1);
    EXPECT_LT(lateDifference, 1e-5);
}

TEST(HeadModel, RatesNotAboveZeroThrow)
{
    for (float rate : { 0.0f, -1.0f, std::nanf("") }) {
        try {
            HeadShadow hs(rate, true);
            ADD_FAILURE() << rate;
        } catch (ZEV::SampleRateException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad sample rate. Line: 34 at: HeadShadow");
        }
        try {
            Itd itd(rate, false);
            ADD_FAILURE() << rate;
        } catch (ZEV::SampleRateException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad sample rate. Line: 127 at: Itd");
        }
    }
    EXPECT_NO_THROW(HeadShadow(1.0f, true));
    EXPECT_NO_THROW(Itd(1.0f, true));
}

float delayOf(float const* coeffs)
{
    float const a = coeffs[1];
    return (1.0f - a) / (1.0f + a);
}

TEST(Itd, CoefficientsAtTheWorkedPoints)
{
    Itd itd(48000.0f, false);
    EXPECT_NEAR(delayOf(itd.leftCoeffs), 48000.0 / 4250.0, 1e-3); // azimuth 0: both ears a quarter turn away
    // The near ear keeps a thousandth of a sample, so its pole stays inside
    // the unit circle (a delay of 0 would put it on the circle).
    itd.updateCoeffs(-90.0f, 0.0f);
    EXPECT_NEAR(delayOf(itd.leftCoeffs), 1e-3, 1e-6);
    EXPECT_LT(itd.leftCoeffs[1], 1.0f);
    EXPECT_NEAR(itd.rightCoeffs[1], -0.93341, 1e-5);
    EXPECT_NEAR(delayOf(itd.rightCoeffs), 29.035, 1e-3);
    EXPECT_NEAR(Itd::earDelay(90.0f, 0.0f, 48000.0f), 48000.0 / 4250.0 * (kPiExact / 2 + 1), 1e-3);
    EXPECT_EQ(itd.rightCoeffs[0], 1.0f);
    EXPECT_EQ(itd.rightCoeffs[2], itd.rightCoeffs[1]);
    EXPECT_EQ(itd.rightCoeffs[3], 1.0f);

    itd.updateCoeffs(90.0f, 0.0f);
    EXPECT_NEAR(delayOf(itd.rightCoeffs), 1e-3, 1e-6);
    EXPECT_NEAR(delayOf(itd.leftCoeffs), 29.035, 1e-3);

    // Elevation shrinks the delay by cos(elevation); at the poles only the
    // minimum remains and the all-pass stays stable (|a| < 1).
    itd.updateCoeffs(90.0f, 60.0f);
    EXPECT_NEAR(delayOf(itd.leftCoeffs), 29.035 * 0.5, 1e-3);
    for (float e : { 90.0f, 95.0f }) {
        itd.updateCoeffs(90.0f, e);
        EXPECT_LT(itd.leftCoeffs[1], 1.0f) << e;
        EXPECT_NEAR(delayOf(itd.leftCoeffs), 1e-3, 1e-6) << e;
        EXPECT_NEAR(delayOf(itd.rightCoeffs), 1e-3, 1e-6) << e;
    }
    itd.updateCoeffs(90.0f, -90.0f); // clamped to -89
    EXPECT_NEAR(delayOf(itd.leftCoeffs), 29.035 * std::cos(89.0 * kPiExact / 180), 1e-3);
    for (int a = -180; a <= 180; a += 5)
        for (int e = -90; e <= 90; e += 5)
            ASSERT_GE(Itd::earDelay(float(a), float(e), 48000.0f), 1e-3f) << a << " " << e;
}

TEST(Itd, RearHalfMirrorsTheFront)
{
    // A source at 180 - a lies on the same cone around the ear axis as a.
    for (int a = -90; a <= 90; ++a) {
        if (a == 0)
            continue; // 180 is clamped on one side
        float const rear = float(a > 0 ? 180 - a : -180 - a);
        for (float e : { 0.0f, 40.0f }) {
            EXPECT_EQ(Itd::earDelay(rear, e, 48000.0f), Itd::earDelay(float(a), e, 48000.0f)) << a;
            EXPECT_EQ(Itd::earDelay(-rear, e, 48000.0f), Itd::earDelay(float(-a), e, 48000.0f)) << a;
        }
    }
    // Behind the head the far ear's delay never exceeds the one at the side:
    // 29.04 samples at 90, not the 34.6 at 135 of an angle that keeps growing.
    EXPECT_NEAR(Itd::earDelay(135.0f, 0.0f, 48000.0f), Itd::earDelay(45.0f, 0.0f, 48000.0f), 0.0);
    for (int a = -180; a <= 180; ++a)
        EXPECT_LE(Itd::earDelay(float(a), 0.0f, 48000.0f), 29.04f) << a;

    // +180 and -180 give mirrored ear delays, nearly equal ones, and no jump.
    Itd plus(48000.0f, false), minus(48000.0f, false);
    plus.updateCoeffs(180.0f, 0.0f);
    minus.updateCoeffs(-180.0f, 0.0f);
    EXPECT_EQ(plus.leftCoeffs[1], minus.rightCoeffs[1]);
    EXPECT_EQ(plus.rightCoeffs[1], minus.leftCoeffs[1]);
    EXPECT_NE(plus.leftCoeffs[1], plus.rightCoeffs[1]);
    EXPECT_NEAR(delayOf(plus.leftCoeffs) - delayOf(plus.rightCoeffs), 0.0, 0.25);
    // Just behind, the time difference is that of the mirror source just
    // ahead: small, and on the side of the source.
    auto itdAt = [](float a) { return Itd::earDelay(a, 0.0f, 48000.0f) - Itd::earDelay(-a, 0.0f, 48000.0f); };
    EXPECT_NEAR(itdAt(179.0f), itdAt(1.0f), 1e-4);
    EXPECT_GT(itdAt(179.0f), 0.0f);
    EXPECT_LT(itdAt(-179.0f), 0.0f);
}

// The all-pass's group delay at 0 Hz, sum(n h[n]) / sum(h[n]) over its impulse
// response, is the designed delay d.
TEST(Itd, GroupDelayAtDcEqualsTheDelay)
{
    ZEV::VmDSP flush;
    for (float azimuth : { -90.0f, -30.0f, 0.0f, 60.0f, 150.0f }) {
        Itd itd(48000.0f, false);
        itd.updateCoeffs(azimuth, 10.0f);
        int const n = 8192;
        std::vector<float> l(n, 0.0f), r(n, 0.0f);
        l[0] = r[0] = 1.0f;
        itd.process(l.data(), r.data(), n);
        for (int ear = 0; ear < 2; ++ear) {
            std::vector<float> const& h = ear ? r : l;
            double moment = 0.0, area = 0.0;
            for (int i = 0; i < n; ++i) {
                moment += double(i) * h[i];
                area += h[i];
            }
            float const expected = Itd::earDelay(ear ? -azimuth : azimuth, 10.0f, 48000.0f);
            EXPECT_NEAR(area, 1.0, 1e-4) << azimuth;
            EXPECT_NEAR(moment / area, expected, 2e-3 * (1.0 + expected)) << azimuth << " ear " << ear;
        }
    }
}

} // namespace

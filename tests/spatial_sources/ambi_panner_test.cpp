/*
 * Checks the gains and the block processing of AmbiPanner, which encodes one input channel into
 * the channels of an ambisonic format. Gains are measured from outside: with a constant input of
 * ones, the steady output samples are the gains themselves. They are compared with the addition
 * theorem, with harmonics written out by hand and with the factors of the engine's own layouts. A
 * panner fades in from silence over its first block and reaches new gains over one more, so steady
 * values are read a block later. The remaining tests cover those ramps, empty blocks, summing and
 * null channels.
 */
#include "SourcesTestConstants.h"
#include "engine/spatial/Zv_AmbiPanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace ZEV;

using SourcesTest::kPi;
// Radians per degree: the panner takes degrees, the reference formulas radians.
constexpr double kDeg = kPi / 180.0;

// Encodes a block of ones twice; the second block holds the steady gains.
std::vector<double> steadyGains(AmbisonicsFormat format, float azimuth, float elevation, float spread = 0.0f)
{
    AmbiPanner p(48000.0f, 32, false, format);
    p.setAziEle(azimuth, elevation);
    p.setSpread(spread);
    int const n = p.numOutputChannels;
    AudioBufferList in(32, 1), out(32, n);
    std::fill(in.channels[0], in.channels[0] + 32, 1.0f);
    // This block ramps up from silence, so its samples are not the gains yet.
    EXPECT_EQ(p.process(in, out, 32, 0), 0);
    EXPECT_EQ(p.process(in, out, 32, 0), 0);
    std::vector<double> g(n);
    for (int c = 0; c < n; ++c) {
        g[c] = out.channels[c][0];
        // A steady block has no ramp left, so its samples must equal the first one exactly.
        for (int i = 1; i < 32; ++i)
            EXPECT_EQ(out.channels[c][i], out.channels[c][0]) << c;
    }
    return g;
}

double legendre(int n, double x) // P_n by Bonnet's recursion
{
    double p0 = 1.0, p1 = x;
    // Order 0 has to leave early, since the final return would give P_1. Order 1 skips the loop
    // and returns x.
    if (n == 0)
        return p0;
    for (int k = 2; k <= n; ++k) {
        // For x = 0.5 and k = 2 this is (3 * 0.5 * 0.5 - 1) / 2 = -0.125.
        double const p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
    }
    return p1;
}

// Dot product of two unit vectors, which is the cosine of the angle between them, from angles in
// radians. The azimuths enter only through the cosine of their difference, so mirroring both
// changes nothing.
double unitDot(double a1, double e1, double a2, double e2)
{
    return std::cos(e1) * std::cos(e2) * std::cos(a1 - a2) + std::sin(e1) * std::sin(e2);
}

TEST(AmbiPanner, FullAmbiXFormatsObeyTheAdditionTheorem)
{
    // SN3D: for each order n, the sum over m of Y(u)·Y(v) is P_n(cos angle(u, v)),
    // so Σ g² = 1 per order.
    std::mt19937 rng(7);
    // z is the sine of the elevation. Drawing it evenly from -1 to 1 spreads the directions evenly
    // over the sphere, where an evenly drawn elevation would crowd them at the poles.
    std::uniform_real_distribution<float> az(-180.0f, 180.0f), z(-1.0f, 1.0f);
    for (auto format : { AmbisonicsFormat::AmbiX1st, AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX3rd,
             AmbisonicsFormat::AmbiX4th, AmbisonicsFormat::AmbiX5th, AmbisonicsFormat::AmbiX6th,
             AmbisonicsFormat::AmbiX7th }) {
        int const order = AMBI::getAmbisonicOrder(format);
        for (int trial = 0; trial < 40; ++trial) {
            float const a1 = az(rng), e1 = float(std::asin(z(rng)) / kDeg);
            float const a2 = az(rng), e2 = float(std::asin(z(rng)) / kDeg);
            std::vector<double> const g1 = steadyGains(format, a1, e1), g2 = steadyGains(format, a2, e2);
            // A full set of order N has (N + 1) * (N + 1) channels, so 64 for order 7.
            ASSERT_EQ(int(g1.size()), (order + 1) * (order + 1));
            double const cosAngle = unitDot(a1 * kDeg, e1 * kDeg, a2 * kDeg, e2 * kDeg);
            for (int n = 0; n <= order; ++n) {
                double self = 0, cross = 0;
                // Order n fills the 2n + 1 channels from n * n on: order 2 is channels 4 to 8.
                for (int i = n * n; i <= n * n + 2 * n; ++i) {
                    self += g1[i] * g1[i];
                    cross += g1[i] * g2[i];
                }
                EXPECT_NEAR(self, 1.0, 2e-5) << int(format) << " order " << n;
                // The sum depends only on the angle between the directions, so it would hold for a
                // mirrored azimuth too. The tests below settle the sign.
                EXPECT_NEAR(cross, legendre(n, cosAngle), 2e-5) << int(format) << " order " << n;
            }
        }
    }
}

// SN3D harmonics to order 3 written out, at ambiX azimuth az and elevation el (radians).
std::vector<double> ambiXThirdOrder(double az, double el)
{
    double const s = std::sin(el), c = std::cos(el), r3 = std::sqrt(3.0);
    // The entries are in ACN order, index n * n + n + m: within an order the sine terms come
    // first, then the term without azimuth, then the cosine terms. Straight ahead, at az = 0 and
    // el = 0, entry 3 is 1 and entry 6 is -0.5.
    return {
        1.0,
        std::sin(az) * c, s, std::cos(az) * c,
        r3 / 2 * std::sin(2 * az) * c * c, r3 / 2 * std::sin(az) * std::sin(2 * el), (3 * s * s - 1) / 2,
        r3 / 2 * std::cos(az) * std::sin(2 * el), r3 / 2 * std::cos(2 * az) * c * c,
        std::sqrt(5.0 / 8) * std::sin(3 * az) * c * c * c, std::sqrt(15.0) / 2 * std::sin(2 * az) * s * c * c,
        std::sqrt(3.0 / 8) * std::sin(az) * c * (5 * s * s - 1), s * (5 * s * s - 3) / 2,
        std::sqrt(3.0 / 8) * std::cos(az) * c * (5 * s * s - 1), std::sqrt(15.0) / 2 * std::cos(2 * az) * s * c * c,
        std::sqrt(5.0 / 8) * std::cos(3 * az) * c * c * c,
    };
}

TEST(AmbiPanner, AmbiXGainsAreSn3dAtTheMirroredAzimuth)
{
    for (int a = -180; a <= 180; a += 15)
        for (int e = -90; e <= 90; e += 30) {
            // The engine counts azimuth the opposite way to ambiX, hence the minus sign.
            std::vector<double> const expected = ambiXThirdOrder(-a * kDeg, e * kDeg);
            std::vector<double> const third = steadyGains(AmbisonicsFormat::AmbiX3rd, float(a), float(e));
            std::vector<double> const second = steadyGains(AmbisonicsFormat::AmbiX2nd, float(a), float(e));
            std::vector<double> const eight = steadyGains(AmbisonicsFormat::AmbiX8Channel, float(a), float(e));
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(third[i], expected[i], 2e-6) << a << " " << e << " acn " << i;
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(second[i], expected[i], 2e-6) << a << " " << e << " acn " << i;
            // The eight-channel layout is second order without ACN 6.
            ASSERT_EQ(eight.size(), 8u);
            // Channels 6 and 7 hold ACN 7 and 8. The match has to be exact, not just within a
            // tolerance.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(eight[i], second[i < 6 ? i : i + 1]) << a << " " << e << " " << i;
        }
}

TEST(AmbiPanner, SignConventionAtTheSidesAndPoles)
{
    // Positive engine azimuth turns toward +x, which is negative ambiX Y.
    std::vector<double> g = steadyGains(AmbisonicsFormat::AmbiX1st, 90.0f, 0.0f);
    EXPECT_NEAR(g[0], 1.0, 1e-6);
    EXPECT_NEAR(g[1], -1.0, 1e-6);
    EXPECT_NEAR(g[2], 0.0, 1e-6);
    EXPECT_NEAR(g[3], 0.0, 1e-6);
    g = steadyGains(AmbisonicsFormat::AmbiX1st, -90.0f, 0.0f);
    EXPECT_NEAR(g[1], 1.0, 1e-6);
    g = steadyGains(AmbisonicsFormat::AmbiX1st, 0.0f, 0.0f);
    EXPECT_NEAR(g[1], 0.0, 1e-6);
    EXPECT_NEAR(g[3], 1.0, 1e-6);

    // Elevations past 90 are clamped, not wrapped: 100 must give the pole and not 80 degrees on
    // the far side.
    for (float up : { 90.0f, 100.0f, 1000.0f }) {
        g = steadyGains(AmbisonicsFormat::AmbiX3rd, 37.0f, up);
        for (int i = 0; i < 16; ++i) {
            // At the pole cos(el) is 0 and wipes out the terms that depend on azimuth. Channel n *
            // n + n of each order remains.
            bool const zonal = i == 0 || i == 2 || i == 6 || i == 12;
            EXPECT_NEAR(g[i], zonal ? 1.0 : 0.0, 1e-6) << up << " acn " << i;
        }
        // Straight down, the remaining term of order n is 1 for even n and -1 for odd n.
        g = steadyGains(AmbisonicsFormat::AmbiX3rd, 37.0f, -up);
        for (int i : { 0, 6 })
            EXPECT_NEAR(g[i], 1.0, 1e-6) << -up;
        for (int i : { 2, 12 })
            EXPECT_NEAR(g[i], -1.0, 1e-6) << -up;
    }

    // The engine layout is rotated by 90 degrees: azimuth 90 is its theta 0.
    AmbiPanner engine(48000.0f, 32, false, AmbisonicsFormat::ZevFirstOrder);
    engine.setAziEle(90.0f, 0.0f);
    EXPECT_EQ(engine.coefGenerator.theta, 0.0f);
    AmbiPanner ambiX(48000.0f, 32, false, AmbisonicsFormat::AmbiX1st);
    ambiX.setAziEle(90.0f, 0.0f);
    // For ambiX theta is the negated azimuth, -90 degrees, which is kept as the equal positive
    // angle of 270 degrees.
    EXPECT_FLOAT_EQ(ambiX.coefGenerator.theta, float(1.5 * kPi));
}

TEST(AmbiPanner, EngineLayoutsUseTheirTableFactorsAtNinetyMinusAzimuth)
{
    // Channel 0 carries k1 as well, so these layouts do not have the gain of 1 that ambiX gives
    // its channel 0.
    double const k1 = 0.4886025119, k2 = 0.1820914051, k3 = 0.3641828102;
    for (int a = -180; a <= 180; a += 20)
        for (int e = -80; e <= 80; e += 40) {
            // Azimuth 90 gives t = 0, where the cosine channels peak and the sine channels vanish.
            double const t = (90 - a) * kDeg, ce = std::cos(e * kDeg), se = std::sin(e * kDeg);
            // The second-order part has the double-angle pair first and then the single-angle
            // pair; the term without azimuth is absent. The 3 belongs to the associated Legendre
            // functions of degree 2, which are 3 cos^2 and 3 sin cos of the elevation.
            std::vector<double> const expected {
                k1, k1 * ce * std::cos(t), k1 * ce * std::sin(t), k1 * se,
                k2 * 3 * ce * ce * std::cos(2 * t), k2 * 3 * ce * ce * std::sin(2 * t),
                k3 * 3 * se * ce * std::cos(t), k3 * 3 * se * ce * std::sin(t),
            };
            std::vector<double> const first = steadyGains(AmbisonicsFormat::ZevFirstOrder, float(a), float(e));
            std::vector<double> const hybrid = steadyGains(AmbisonicsFormat::Hybrid, float(a), float(e));
            ASSERT_EQ(first.size(), 4u);
            ASSERT_EQ(hybrid.size(), 8u);
            for (int i = 0; i < 8; ++i) {
                EXPECT_NEAR(hybrid[i], expected[i], 1e-6) << a << " " << e << " " << i;
                // The first-order layout equals the first four channels of the hybrid one, with
                // the same factors.
                if (i < 4) {
                    EXPECT_NEAR(first[i], expected[i], 1e-6) << a << " " << e << " " << i;
                }
            }
        }
}

TEST(AmbiPanner, SpreadWeightsTheOrders)
{
    struct Case {
        float spread;
        double w[4];
    };
    // The weights are linear in the spread s and stop at 0: 1 + 0.3 s, 1 - 0.35 s, 1 - s and 1 -
    // 1.65 s for orders 0 to 3. At s = 1 the last would be -0.65 and is held at 0. A negative
    // spread works the other way: it lowers order 0 and raises the higher orders.
    for (Case c : { Case { 0.0f, { 1, 1, 1, 1 } }, Case { 0.5f, { 1.15, 0.825, 0.5, 0.175 } },
             Case { 1.0f, { 1.3, 0.65, 0, 0 } }, Case { -0.5f, { 0.85, 1.175, 1.5, 1.825 } } }) {
        std::vector<double> const plain = steadyGains(AmbisonicsFormat::AmbiX3rd, 30.0f, 20.0f);
        std::vector<double> const spread = steadyGains(AmbisonicsFormat::AmbiX3rd, 30.0f, 20.0f, c.spread);
        for (int i = 0; i < 16; ++i) {
            // Order of an ACN channel: 0, then 1 to 3, 4 to 8 and 9 to 15.
            int const n = i < 1 ? 0 : i < 4 ? 1 : i < 9 ? 2 : 3;
            EXPECT_NEAR(spread[i], plain[i] * c.w[n], 1e-6) << c.spread << " acn " << i;
        }
    }
    // Orders group by index in the eight-channel layouts as well.
    std::vector<double> const hybrid = steadyGains(AmbisonicsFormat::Hybrid, 30.0f, 20.0f, 1.0f);
    // Channels 4 to 7 count as order 2, whose weight at spread 1 is exactly 0.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(hybrid[i], 0.0) << i;
}

TEST(AmbiPanner, FirstBlockFadesInAndChangesTakeOneBlock)
{
    int const n = 64;
    AmbiPanner p(48000.0f, 16, false, AmbisonicsFormat::AmbiX2nd); // a block longer than bufferSize is fine
    // This is 0.1 s at 48 kHz, with either value of the third argument. The gain ramps checked
    // below take one block and do not follow this length.
    EXPECT_EQ(p.crossFader.rampLength, 4800);
    EXPECT_EQ(AmbiPanner(48000.0f, 16, true, AmbisonicsFormat::AmbiX2nd).crossFader.rampLength, 4800);
    AudioBufferList in(n, 1), out(n, 9);
    std::fill(in.channels[0], in.channels[0] + n, 1.0f);
    ASSERT_EQ(p.process(in, out, n, 0), 0);
    float const w = p.rawGains[0];
    // Frame i carries i / 64 of the gain, so frame 32 is at half of it.
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(out.channels[0][i], w * i / n, 1e-6f) << i; // from silence, last frame one step short
    EXPECT_NEAR(out.channels[3][n - 1], p.rawGains[3] * (n - 1) / n, 1e-6f);
    ASSERT_EQ(p.process(in, out, n, 0), 0);
    // The block before ended one step short, but its target counts as reached, so this block is
    // constant.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(out.channels[3][i], p.rawGains[3]);

    // A new direction ramps over the next block, then holds.
    float const before = p.rawGains[1];
    // Azimuth -90 puts the target of channel 1 at 1. The ramp must start from the old gain, so
    // that there is no jump at the block's first frame.
    p.setAziEle(-90.0f, 0.0f);
    EXPECT_EQ(p.currentGains[1], before); // nothing audible until the next block
    p.process(in, out, n, 0);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(out.channels[1][i], before + (1.0f - before) * i / n, 1e-5f) << i;
    p.process(in, out, n, 0);
    EXPECT_FLOAT_EQ(out.channels[1][0], 1.0f);

    // Every remainder length (groups of four, then two, then one).
    for (int frames : { 1, 2, 3, 5, 6, 7 }) {
        // A new panner for each length, so that each run begins with the fade from silence.
        AmbiPanner q(48000.0f, 16, false, AmbisonicsFormat::AmbiX1st);
        q.setAziEle(0.0f, 0.0f);
        q.process(in, out, frames, 0);
        for (int i = 0; i < frames; ++i)
            EXPECT_NEAR(out.channels[0][i], float(i) / frames, 1e-6f) << frames << " " << i;
        q.process(in, out, 1, 0); // a one-frame block uses the gains the last one reached
        EXPECT_EQ(out.channels[0][0], 1.0f);
    }
    AmbiPanner single(48000.0f, 16, false, AmbisonicsFormat::AmbiX1st);
    // A single frame is frame 0 of the ramp and therefore silent. The target then counts as
    // reached, and the next frame has it in full.
    single.process(in, out, 1, 0);
    EXPECT_EQ(out.channels[0][0], 0.0f);
    single.process(in, out, 1, 0);
    EXPECT_EQ(out.channels[0][0], 1.0f);
}

TEST(AmbiPanner, EmptyBlockKeepsThePendingFade)
{
    AmbiPanner p(48000.0f, 16, false, AmbisonicsFormat::AmbiX1st);
    AudioBufferList in(8, 1), out(8, 4);
    std::fill(in.channels[0], in.channels[0] + 8, 1.0f);
    // With no frames the call succeeds but must not use up the start from silence; otherwise the
    // next block would begin at full gain.
    EXPECT_EQ(p.process(in, out, 0, 0), 0);
    p.process(in, out, 8, 0);
    EXPECT_EQ(out.channels[0][0], 0.0f); // still fading in from silence
}

TEST(AmbiPanner, ProcessReplacesTheOutputAndSumVariantAdds)
{
    AmbiPanner p(48000.0f, 16, false, AmbisonicsFormat::AmbiX1st);
    // The output has one channel more than the four of the format, to show that the extra one is
    // left alone.
    AudioBufferList in(8, 1), out(8, 5);
    std::fill(in.channels[0], in.channels[0] + 8, 0.5f);
    for (int c = 0; c < 5; ++c)
        std::fill(out.channels[c], out.channels[c] + 8, 3.0f);
    p.process(in, out, 8, 0);
    p.process(in, out, 8, 0);
    // The result is 0.5 and not 3.5, since the earlier content is replaced.
    EXPECT_FLOAT_EQ(out.channels[0][5], 0.5f);
    EXPECT_EQ(out.channels[4][5], 3.0f); // beyond the format's channels
    // Adds the same steady 0.5 to the 0.5 left by the last call.
    p.processAndSumAmbiEncoder(in, out, 8, 0);
    EXPECT_FLOAT_EQ(out.channels[0][5], 1.0f);
}

TEST(AmbiPanner, NullChannelsReturnMinusTwo)
{
    AmbiPanner p(48000.0f, 16, false, AmbisonicsFormat::AmbiX1st);
    float source[4] = { 1, 1, 1, 1 };
    float ch[4][4];
    for (auto& c : ch)
        std::fill(c, c + 4, 9.0f);
    float* input[2] = { source, nullptr };
    float* outputs[4] = { ch[0], ch[1], nullptr, ch[3] };
    // These lists are built on the test's own pointers, which allows a null channel among them.
    AudioBufferList in(input, 4, 2), out(outputs, 4, 4);

    // The last argument picks the input channel, here the null one.
    EXPECT_EQ(p.process(in, out, 4, 1), -2); // null input: output untouched
    for (auto& c : ch)
        EXPECT_EQ(c[0], 9.0f);

    EXPECT_EQ(p.process(in, out, 4, 0), -2); // channels before the null one zeroed, later ones untouched
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ch[0][i], 0.0f);
        EXPECT_EQ(ch[1][i], 0.0f);
        EXPECT_EQ(ch[3][i], 9.0f);
    }
    // The gains have not moved either, so the fade from silence is still to come.
    EXPECT_EQ(p.currentGains[0], 0.0f); // nothing was encoded
}

} // namespace

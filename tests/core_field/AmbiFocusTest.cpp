/*
 * Checks the focus stage of the ambisonic engine against closed formulas and against its own
 * second code path. Plane waves encoded in double precision go through AmbiFocusImpl, and the
 * output is compared with a beam built from Legendre polynomials, so the expected field does not
 * come from the engine's matrix. The band table ties a focus width to its beam weights and serves
 * both the field test and the clamping test. The focus setters act at once: matrix, gains and
 * direction are read straight after the call, with no block processed in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "FieldTestUtil.h"
#include "engine/core/Zv_AmbiFocusImpl.h"
#include "engine/core/Zv_Exceptions.h"

using ZEV::AmbiFocusImpl;
using ZEV::AmbisonicsFormat;
using ZEV::AudioBufferList;
using FieldTest::Direction;

namespace {

// Closed forms of P_0 to P_3. A larger n falls into the default branch and gets P_3, so callers
// must stay at order 3 or below. At x = 1 each form gives 1, which makes the on-axis beam a plain
// sum of weights.
double legendre(int n, double x)
{
    switch (n) {
    case 0: return 1.0;
    case 1: return x;
    case 2: return 0.5 * (3.0 * x * x - 1.0);
    default: return 0.5 * (5.0 * x * x * x - 3.0 * x);
    }
}

// The dot product equals cos γ only for unit vectors; nothing here divides by the lengths.
double cosAngle(Direction a, Direction b)
{
    double ax, ay, az, bx, by, bz;
    FieldTest::toCartesian(a, ax, ay, az);
    FieldTest::toCartesian(b, bx, by, bz);
    return ax * bx + ay * by + az * bz;
}

double const kDeg = FieldTest::kPi / 180.0;

// Beam weights (a, b) of each tabulated width band.
struct Band {
    // A sample width inside the band, not its edge: 45 stands for widths below 60, and 110 for the
    // band that starts at 100.
    float width;
    // Degree 0 has weight 1, a scales degree 1, and b scales degree 2 and again degree 3.
    double a, b;
};
// Rows run from narrow to wide, and the clamping test picks them by index, so inserting a row
// shifts the indices used there.
Band const kBands[] = { { 45, 1, 1 }, { 70, 0.94502997, 0.78985 }, { 90, 0.83476001, 0.43867999 },
    { 110, 0.72693002, 0.20488 }, { 130, 0.63343, 0.088481002 }, { 140, 0.55285001, 0.036711 } };

float construction0(AmbiFocusImpl const& f) { return f.getFocusSpeakerConstructionHarmonic(0); }
// The row for 90 degrees gives 3 / (1 + 0.83476 + 0.43868) ≈ 1.3196, and the first row gives 3 / 3
// = 1.
float expectedConstruction0(Band const& band) { return float(3.0 / (1.0 + band.a + band.b)); }

} // namespace

// By the addition theorem of SN3D harmonics, sum_m Y_nm(f) Y_nm(d) = P_n(cos γ):
// a plane wave from d leaves the focus as bg · Y(d) + 0.3 (1 - bg) Y(f) · S
// with the beam S = 3 / (1 + a + b) · sum_n w_n P_n(cos γ).
TEST(AmbiFocus, FieldFollowsTheAdditionTheorem)
{
    std::mt19937 rng(31);
    for (AmbisonicsFormat format : { AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX3rd }) {
        int const order = ZEV::AMBI::getAmbisonicOrder(format);
        int const n = ZEV::AMBI::getNumChannels(format);
        AmbiFocusImpl focus(48000, 32, format);
        AudioBufferList in(32, n), out(32, n);
        std::vector<float> const signal = FieldTest::testSignal(32);
        for (Band const& band : kBands)
            for (float levelDb : { -24.0f, -6.0f }) {
                std::uniform_real_distribution<float> az(-180.0f, 180.0f), el(-90.0f, 90.0f);
                float const azimuth = az(rng), elevation = el(rng);
                focus.setFocusAziEle(azimuth, elevation, levelDb, band.width);
                // The setter counts azimuth positive to the right, the ambiX encoder positive to
                // the left, hence the minus sign. Elevation has the same sense in both.
                Direction const f { -azimuth * kDeg, elevation * kDeg };
                // The level is divided by 10, not 20: -6 dB gives bg ≈ 0.251, which leaves 0.3 ·
                // 0.749 ≈ 0.225 as the factor of the beam.
                double const bg = std::pow(10.0, levelDb / 10.0);
                for (int trial = 0; trial < 4; ++trial) {
                    // Trial 0 places the source exactly on the axis, where cos γ = 1. Random
                    // directions would hardly ever hit that point.
                    Direction const d = trial == 0 ? f : FieldTest::randomDirection(rng);
                    double const x = cosAngle(f, d);
                    double const w[4] = { 1.0, band.a, band.b, band.b };
                    double beam = 0.0;
                    for (int k = 0; k <= order; ++k)
                        beam += w[k] * legendre(k, x);
                    beam *= 3.0 / (1.0 + band.a + band.b);
                    std::vector<double> const yd = FieldTest::encodeAmbiX(d, order), yf = FieldTest::encodeAmbiX(f, order);
                    FieldTest::fillPlaneWave(in, yd, signal);
                    ASSERT_EQ(focus.processFocus(out, in, 32), 0);
                    for (int c = 0; c < n; ++c) {
                        double const expected = bg * yd[c] + 0.3 * (1.0 - bg) * yf[c] * beam;
                        for (int i = 0; i < 32; ++i)
                            ASSERT_NEAR(out.channels[c][i], expected * signal[i], 1e-5)
                                << "order " << order << " width " << band.width << " channel " << c;
                    }
                }
            }
    }

    // On axis at order 2 the W output is bg + 0.9 (1 - bg).
    AmbiFocusImpl focus(48000, 8, AmbisonicsFormat::AmbiX2nd);
    // On axis the weighted sum is 1 + a + b, which cancels the denominator of S and leaves 0.3 · 3
    // = 0.9, so the width drops out. At order 3 b would count twice and nothing would cancel.
    focus.setFocusAziEle(30.0f, 20.0f, -12.0f, 75.0f);
    AudioBufferList in(8, 9), out(8, 9);
    FieldTest::fillPlaneWave(in, FieldTest::encodeAmbiX({ -30.0 * kDeg, 20.0 * kDeg }, 2), std::vector<float>(8, 1.0f));
    focus.processFocus(out, in, 8);
    // Here bg ≈ 0.0631, so W should be 0.0631 + 0.9 · 0.9369 ≈ 0.906.
    double const bg = std::pow(10.0, -1.2);
    EXPECT_NEAR(out.channels[0][3], bg + 0.9 * (1.0 - bg), 1e-5);
}

TEST(AmbiFocus, ThreePassSequenceGivesTheSameField)
{
    AmbiFocusImpl focus(48000, 64, AmbisonicsFormat::AmbiX3rd);
    focus.setFocusAziEle(-50.0f, 10.0f, -9.0f, 100.0f);
    AudioBufferList in(64, 16), a(64, 16), b(64, 16);
    FieldTest::fillRandom(in, 32);
    focus.processFocus(a, in, 64);
    focus.processFocusSequence(b, in, 64);
    for (int c = 0; c < 16; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(a.channels[c][i], b.channels[c][i], 1e-5f) << c;
}

TEST(AmbiFocus, LevelAndWidthAreClamped)
{
    AmbiFocusImpl focus(48000, 16, AmbisonicsFormat::AmbiX2nd);
    // Compares exactly, since a focus without effect has to be the identity itself and not merely
    // close to it.
    auto isIdentity = [&] {
        float const* m = focus.getFullFocusMatrix();
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                if (m[r * 9 + c] != (r == c ? 1.0f : 0.0f))
                    return false;
        return true;
    };
    EXPECT_TRUE(isIdentity()); // as built
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // From 0 dB upwards the background keeps gain 1 and the beam gets 0.3 (1 - 1) = 0. NaN has to
    // end in the same state, or it would spread through the matrix.
    for (float level : { 0.0f, 3.0f, nan }) {
        focus.setFocusAziEle(40.0f, 0.0f, level, 90.0f);
        EXPECT_EQ(focus.getFocusBackgroundGain(), 1.0f) << level;
        EXPECT_EQ(focus.encodingScale, 0.0f) << level;
        EXPECT_TRUE(isIdentity()) << level;
    }
    // The level is held at -24 dB: 10^-2.4 ≈ 0.00398 and 0.3 (1 - 0.00398) ≈ 0.2988. Without the
    // limit the gain would be 0.001.
    focus.setFocusAziEle(0.0f, 0.0f, -30.0f, 90.0f);
    EXPECT_FLOAT_EQ(focus.getFocusBackgroundGain(), 0.0039810711f);
    EXPECT_FLOAT_EQ(focus.encodingScale, 0.29880568f);

    // W of the beam (g0 = 1) tells the band: 3 / (1 + a + b).
    struct Case {
        float width;
        int band;
    } const cases[] = { { 59.9f, 0 }, { 60.0f, 1 }, { 200.0f, 5 }, { 10.0f, 0 }, { 140.0f, 5 }, { 99.9f, 2 },
        { 100.0f, 3 }, { nan, 0 }, { std::numeric_limits<float>::infinity(), 5 } };
    // A band includes its lower edge, so 59.9 takes row 0 and 60 takes row 1. NaN settles on the
    // narrowest band, infinity on the widest.
    for (Case const& c : cases) {
        focus.setFocusAziEle(0.0f, 0.0f, -10.0f, c.width);
        EXPECT_FLOAT_EQ(construction0(focus), expectedConstruction0(kBands[c.band])) << c.width;
        // A NaN left in focusWidth would fail both comparisons, so they also show that the stored
        // width is a number.
        EXPECT_GE(focus.focusWidth, 40.0f);
        EXPECT_LE(focus.focusWidth, 140.0f);
    }
}

TEST(AmbiFocus, DirectionAnglesWrapAndClamp)
{
    AmbiFocusImpl focus(48000, 16, AmbisonicsFormat::AmbiX2nd);
    float const pi = float(FieldTest::kPi);
    // theta runs counter-clockwise from the front and is kept non-negative: 90 degrees to the
    // right becomes 2π - π/2 = 1.5π.
    focus.setFocusAziEle(90.0f, 0.0f, -10.0f, 90.0f);
    EXPECT_NEAR(focus.coefGenerator.theta, 1.5f * pi, 1e-5f);
    EXPECT_NEAR(focus.focusDirection.y, -1.0f, 1e-6f); // to the right
    focus.setFocusAziEle(-90.0f, 0.0f, -10.0f, 90.0f);
    EXPECT_NEAR(focus.coefGenerator.theta, 0.5f * pi, 1e-5f);
    // phi is measured from straight up, so elevation 90 gives 0 and -90 gives π. Elevations past a
    // pole stop there instead of tipping over to the other side.
    focus.setFocusAziEle(0.0f, 90.0f, -10.0f, 90.0f);
    EXPECT_EQ(focus.coefGenerator.phi, 0.0f);
    focus.setFocusAziEle(0.0f, 120.0f, -10.0f, 90.0f);
    EXPECT_EQ(focus.coefGenerator.phi, 0.0f);
    focus.setFocusAziEle(0.0f, -120.0f, -10.0f, 90.0f);
    EXPECT_NEAR(focus.coefGenerator.phi, pi, 1e-6f);
}

TEST(AmbiFocus, ChannelsBeyondTheBandsTakeTheirWeights)
{
    AmbiFocusImpl focus(48000, 16, AmbisonicsFormat::AmbiX4th);
    focus.setFocusAziEle(20.0f, 30.0f, -10.0f, 120.0f);
    std::vector<double> const g = FieldTest::encodeAmbiX({ -20.0 * kDeg, 30.0 * kDeg }, 3);
    double const a = 0.63343, b = 0.088481002, s = 3.0 / (1.0 + a + b);
    for (int i = 0; i < 25; ++i) {
        // g holds the 16 values of order 3 only; the last branch keeps channels 16 to 24 from
        // reading past its end.
        double const expected = i == 0 ? s : i < 4 ? s * a * g[i] : i < 16 ? s * b * g[i] : 0.0;
        EXPECT_NEAR(focus.getFocusSpeakerConstructionHarmonic(i), expected, 1e-5) << i;
    }
}

TEST(AmbiFocus, QuaternionAndAngleSettersPointTheSameWay)
{
    AmbiFocusImpl byAngles(48000, 16, AmbisonicsFormat::AmbiX2nd), byTurn(48000, 16, AmbisonicsFormat::AmbiX2nd);
    auto matricesAgree = [&] {
        for (int i = 0; i < 81; ++i)
            if (std::fabs(byAngles.getFullFocusMatrix()[i] - byTurn.getFullFocusMatrix()[i]) > 1e-5f)
                return false;
        return true;
    };
    // A yaw of 0.7 rad points the focus at azimuth 0.7 rad; a pitch of 0.4 rad
    // at elevation -0.4 rad.
    byAngles.setFocusAziEle(0.7f / float(kDeg), 0.0f, -12.0f, 80.0f);
    byTurn.setFocusRPY(0.0f, 0.7f, 0.0f, -12.0f, 80.0f);
    EXPECT_TRUE(matricesAgree());
    byAngles.setFocusAziEle(0.0f, -0.4f / float(kDeg), -12.0f, 80.0f);
    byTurn.setFocusRPY(0.4f, 0.0f, 0.0f, -12.0f, 80.0f);
    EXPECT_TRUE(matricesAgree());
    // A quaternion carries half the angle, so sin and cos of 0.35 describe the yaw of 0.7 rad.
    float const s = std::sin(0.35f), c = std::cos(0.35f);
    byAngles.setFocusAziEle(0.7f / float(kDeg), 0.0f, -12.0f, 80.0f);
    byTurn.setFocusQuat({ 0.0f, s, 0.0f, c }, -12.0f, 80.0f);
    EXPECT_TRUE(matricesAgree());
}

TEST(AmbiFocus, PostRendererDullsOnlyTheFarEar)
{
    int const n = 256;
    float const rate = 48000.0f;
    AudioBufferList stereo(n, 2);
    auto fill = [&] {
        std::vector<float> const s = FieldTest::testSignal(n, 33);
        for (int i = 0; i < n; ++i)
            stereo.channels[0][i] = stereo.channels[1][i] = s[i];
    };

    AmbiFocusImpl ahead(int(rate), n, AmbisonicsFormat::AmbiX2nd);
    ahead.setFocusAziEle(0.0f, 0.0f, -24.0f, 90.0f);
    fill();
    std::vector<float> const original(stereo.channels[0], stereo.channels[0] + n);
    ASSERT_EQ(ahead.processStereoPostRenderer(stereo, n), 0);
    for (int i = 0; i < n; ++i) {
        // Straight ahead favours neither ear, and the samples must come back bit for bit, so no
        // filter may touch them.
        EXPECT_EQ(stereo.channels[0][i], original[i]);
        EXPECT_EQ(stereo.channels[1][i], original[i]);
    }

    // Focus to the right: the left ear gets the low-pass with cut w.
    AmbiFocusImpl right(int(rate), n, AmbisonicsFormat::AmbiX2nd);
    right.setFocusAziEle(90.0f, 0.0f, -24.0f, 90.0f);
    // The fill uses a fixed seed, so the copy taken for the first case is still the reference for
    // this one.
    fill();
    right.processStereoPostRenderer(stereo, n);
    ZEV::DSP::Lowpass1 reference(rate, 5.0f);
    std::vector<float> expected = original;
    float const w = right.getFocusBackgroundGain() * 0.39999998f + 0.6f;
    float const d = right.focusDirection.y;
    // With the focus fully to the right d is -1, the term with d + 1 vanishes and the cut is w ≈
    // 0.6016. The exact comparison below needs this same order of float operations.
    reference.process(expected.data(), n, 1.0f / float(n), (1.0f - w) * (d + 1.0f) + w);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(stereo.channels[0][i], expected[i]) << i;
        EXPECT_EQ(stereo.channels[1][i], original[i]) << i;
    }
    // Guards against a filter that does nothing, which the comparison with the reference alone
    // would not reveal.
    EXPECT_NE(expected[n - 1], original[n - 1]);
}

TEST(AmbiFocus, BlockSizeBelowOneIsRefused)
{
    for (int size : { 0, -4 }) {
        try {
            AmbiFocusImpl focus(48000, size, AmbisonicsFormat::AmbiX2nd);
            // Reached only if the constructor accepts the size.
            ADD_FAILURE() << size;
        } catch (ZEV::BufferSizeException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad buffer size. Line: 52 at: AmbiFocusImpl");
        }
    }
}

/*
 * Compares a single-precision biquad with a double-precision reference, first by the response its
 * coefficients imply and then by what it does to real tones. cookbook yields the exact
 * coefficients, and magnitude evaluates either set at a frequency, so both sides pass through the
 * same arithmetic. The later tests fix the rules around a design: unstable sets are refused
 * without side effects, unchanged parameters are not designed again, and coefficients, parameters
 * and filter states are kept or cleared independently of each other.
 */
#include "engine/core/Zv_Biquad.h"
#include "test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace ZEV {
namespace {

using Type = Biquad::BiquadType;
using testing::kPi;

// Unnormalised, so a0 may differ from 1 and must be divided out. Numerator first, whereas Biquad's
// constructor and setCoeffs take the a values first.
struct Coeffs {
    double b0, b1, b2, a0, a1, a2;
};

// The Audio EQ Cookbook in double precision, written from its formulas.
Coeffs cookbook(Type type, double f0, double fs, double q, double dbGain)
{
    double const w0 = 2.0 * kPi * f0 / fs;
    double const cw = std::cos(w0), sw = std::sin(w0);
    double const alpha = sw / (2.0 * q);
    // A is the square root of the linear gain, hence 40 and not 20: 12 dB gives A of about 2, and
    // the peaking filter reaches A² of about 4 at its centre.
    double const A = std::pow(10.0, dbGain / 40.0);
    double const sa = 2.0 * std::sqrt(A) * alpha;
    switch (type) {
    case Type::LowPass: return {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    case Type::HighPass: return {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    case Type::BandPass: return {alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha};
    case Type::Notch: return {1, -2 * cw, 1, 1 + alpha, -2 * cw, 1 - alpha};
    case Type::AllPass: return {1 - alpha, -2 * cw, 1 + alpha, 1 + alpha, -2 * cw, 1 - alpha};
    case Type::PeakingEQ: return {1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A};
    case Type::LowShelf:
        return {A * ((A + 1) - (A - 1) * cw + sa), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - sa),
                (A + 1) + (A - 1) * cw + sa, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - sa};
    case Type::HighShelf:
        return {A * ((A + 1) + (A - 1) * cw + sa), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - sa),
                (A + 1) - (A - 1) * cw + sa, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - sa};
    // A zero numerator gives silence, and a0 = 1 keeps the division in magnitude defined.
    default: return {0, 0, 0, 1, 0, 0};
    }
}

// Evaluates the transfer function on the unit circle at frequency f. Dividing by the full
// denominator lets normalised and unnormalised sets be compared directly.
double magnitude(Coeffs const& k, double f, double fs)
{
    std::complex<double> const z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    std::complex<double> const z2 = z1 * z1;
    return std::abs((k.b0 + k.b1 * z1 + k.b2 * z2) / (k.a0 + k.a1 * z1 + k.a2 * z2));
}

Coeffs coefficientsOf(Biquad const& b)
{
    return {b.getB0(), b.getB1(), b.getB2(), b.getA0(), b.getA1(), b.getA2()};
}

Type const kAllTypes[] = {Type::LowPass, Type::HighPass,  Type::BandPass, Type::LowShelf,
                          Type::HighShelf, Type::PeakingEQ, Type::Notch,    Type::AllPass};

// Designs in float reach the double-precision cookbook response within
// 0.01 dB from f0 = 0.01·fs up, away from nulls (below -40 dB).
TEST(Biquad, DesignsMatchTheCookbook)
{
    double const fs = 48000.0;
    for (Type type : kAllTypes) {
        for (double q : {0.5, 0.7071, 2.0, 6.0}) {
            for (double gain : {-12.0, 0.0, 6.0, 15.0}) {
                for (double ratio : {0.01, 0.03, 0.1, 0.2, 0.3, 0.4}) {
                    // Frequency, Q and gain are rounded to float before they reach either design,
                    // so the comparison shows the error of the design and not that of its inputs.
                    float const f0 = float(ratio * fs);
                    Biquad b(float(fs), type);
                    ASSERT_TRUE(b.setFilterParams(f0, float(q), float(gain)));
                    // The filter stores its coefficients divided by a0, while the cookbook set is
                    // left as it is.
                    EXPECT_EQ(b.getA0(), 1.0f);
                    Coeffs const exact = cookbook(type, f0, fs, float(q), float(gain));
                    for (int p = 0; p <= 60; ++p) {
                        // 61 frequencies, evenly spaced on a logarithmic scale from 24 Hz to 23520
                        // Hz, just short of half the sample rate.
                        double const f = fs * 0.0005 * std::pow(0.49 / 0.0005, p / 60.0);
                        double const m = magnitude(exact, f, fs);
                        if (m < 0.01)
                            continue;
                        EXPECT_NEAR(testing::toDb(magnitude(coefficientsOf(b), f, fs)), testing::toDb(m), 0.01)
                            << "type " << int(type) << " f0 " << f0 << " q " << q << " gain " << gain << " at " << f;
                    }
                }
            }
        }
    }
}

// What the filter does to a tone is what its own coefficients say, also for
// low f0 where the float design itself drifts from the exact one.
TEST(Biquad, ProcessingFollowsItsCoefficients)
{
    double const fs = 48000.0;
    for (Type type : kAllTypes) {
        for (double q : {0.7071, 4.0}) {
            for (double ratio : {0.001, 0.003, 0.03, 0.3}) {
                Biquad proto(float(fs), type);
                ASSERT_TRUE(proto.setFilterParams(float(ratio * fs), float(q), -9.0f));
                Coeffs const own = coefficientsOf(proto);
                // Settle until the transient is below 1e-7, then measure.
                double const radius = std::sqrt(std::max(std::fabs(own.a2), 1e-12));
                // For a complex pole pair the square root of a2 is the pole radius, and the
                // transient shrinks by that factor per sample: a radius of 0.9 needs 153 samples.
                // The lower limit avoids the logarithm of 0; the cap at 0.999 avoids dividing by
                // almost 0 and keeps the wait to about 16,100 samples.
                int const settle = int(std::ceil(std::log(1e-7) / std::log(std::min(radius, 0.999))));
                for (double f : {20.0, 100.0, 700.0, 3000.0, 12000.0}) {
                    double const m = magnitude(own, f, fs);
                    if (m < 0.01)
                        continue;
                    // At least eight cycles are measured: 20 Hz needs 19200 samples, while higher
                    // tones use the minimum of 4096.
                    int const window = std::max(4096, int(8.0 * fs / f));
                    std::vector<float> x = testing::sine(settle + window, f, fs);
                    // Copying the prototype, which has processed nothing, starts every tone from
                    // the same fresh state without a new design.
                    Biquad b = proto;
                    b.process(x.data(), x.data(), int(x.size()));
                    EXPECT_NEAR(testing::toDb(testing::toneAmplitude(x, settle, window, f, fs)), testing::toDb(m), 0.01)
                        << "type " << int(type) << " ratio " << ratio << " q " << q << " at " << f;
                }
            }
        }
    }
}

TEST(Biquad, LowPassAtOneKilohertz)
{
    Biquad b(48000.0f, Type::LowPass);
    ASSERT_TRUE(b.setFilterParams(1000.0f, 0.7071f, 0.0f));
    // By hand: w0 = 0.1309 and alpha = 0.0923, so a1 = -2·0.99144 / 1.0923 = -1.8153.
    EXPECT_NEAR(b.getA1(), -1.8153, 1e-4);
    EXPECT_NEAR(b.getA2(), 0.8310, 1e-4);
    EXPECT_NEAR(b.getB0(), 0.003916, 1e-6);
    EXPECT_NEAR(b.getB1(), 0.007832, 1e-6);
    // A low-pass numerator has the shape 1, 2, 1, so the outer two come from the same value and
    // match exactly.
    EXPECT_EQ(b.getB2(), b.getB0());
}

TEST(Biquad, PeakingWithoutGainPassesThrough)
{
    Biquad b(44100.0f, Type::PeakingEQ);
    ASSERT_TRUE(b.setFilterParams(3000.0f, 1.5f, 0.0f));
    // With 0 dB, A is 1 and numerator and denominator become the same expressions, so equality is
    // exact and the filter cancels itself.
    EXPECT_EQ(b.getB0(), 1.0f);
    EXPECT_EQ(b.getB1(), b.getA1());
    EXPECT_EQ(b.getB2(), b.getA2());
}

TEST(Biquad, StabilityTestKnownCases)
{
    // Arguments are a1 and a2. Stable means |a2| < 1 and |a1| < 1 + a2, here 1.6907 < 1.7325.
    EXPECT_TRUE(Biquad::isFilterStable(-1.69065929f, 0.73248077f));
    // Poles at ±i lie exactly on the unit circle, which counts as unstable.
    EXPECT_FALSE(Biquad::isFilterStable(0.0f, 1.0f));
    // The roots are 2 and 0.5; one outside the circle is enough.
    EXPECT_FALSE(Biquad::isFilterStable(-2.5f, 1.0f));
    EXPECT_FALSE(Biquad::isFilterStable(3.0f, 2.0f));
    // Comparisons with NaN are false, so the test has to be written such that a failed comparison
    // means unstable.
    EXPECT_FALSE(Biquad::isFilterStable(std::nanf(""), 0.5f));
    EXPECT_FALSE(Biquad::isFilterStable(0.5f, std::nanf("")));
    EXPECT_FALSE(Biquad::isFilterStable(INFINITY, 0.5f));
}

TEST(Biquad, StabilityTestAgreesWithTheRoots)
{
    std::vector<float> const a1 = testing::whiteNoise(20000, 11, 2.6f);
    std::vector<float> const a2 = testing::whiteNoise(20000, 12, 1.6f);
    int checked = 0;
    for (size_t i = 0; i < a1.size(); ++i) {
        // The complex square root covers negative discriminants, so one formula serves real and
        // conjugate poles.
        std::complex<double> const root = std::sqrt(std::complex<double>(double(a1[i]) * a1[i] - 4.0 * a2[i]));
        double const largest = std::max(std::abs((-double(a1[i]) + root) / 2.0), std::abs((-double(a1[i]) - root) / 2.0));
        if (std::fabs(largest - 1.0) < 1e-4)
            continue; // too close to the circle for a float test to decide
        ++checked;
        ASSERT_EQ(Biquad::isFilterStable(a1[i], a2[i]), largest < 1.0) << a1[i] << ", " << a2[i];
    }
    // Guards the test itself: skipping borderline pairs must not leave it with little to check.
    EXPECT_GT(checked, 19000);
}

TEST(Biquad, UnstableSetsAreRefused)
{
    Biquad b(48000.0f, Type::None);
    // The order is a0, a1, a2, b0, b1, b2, as the getters show further down.
    ASSERT_TRUE(b.setCoeffs(1.0f, -0.5f, 0.25f, 0.5f, 0.2f, 0.1f));
    float x[3] = {1.0f, -1.0f, 0.5f};
    // Running a few samples first gives the filter a history, so a refused call that cleared it
    // would be noticed.
    b.process(x, x, 3);
    Biquad const before = b;
    // Its poles lie at 2 and 0.5. The valid numerator must be refused along with them, or the
    // filter would mix two designs.
    EXPECT_FALSE(b.setCoeffs(1.0f, -2.5f, 1.0f, 9.0f, 9.0f, 9.0f));
    EXPECT_EQ(b.getA1(), -0.5f);
    EXPECT_EQ(b.getB0(), 0.5f);
    EXPECT_EQ(b.x1, before.x1);
    EXPECT_EQ(b.y1, before.y1);
    EXPECT_EQ(b.y2, before.y2);

    Biquad fromCoeffs(1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f); // poles on the circle
    // A refused set leaves a new filter with a0 = 1 and the rest at 0, which is silent.
    EXPECT_EQ(fromCoeffs.getA0(), 1.0f);
    EXPECT_EQ(fromCoeffs.getA2(), 0.0f);
    EXPECT_EQ(fromCoeffs.getB0(), 0.0f);
}

TEST(Biquad, WithoutDesignOutputsSilenceUntilCoefficientsArrive)
{
    // Values outside the enumeration must behave like None: no design, and zeros as output.
    for (Type type : {Type::None, static_cast<Type>(42), static_cast<Type>(-1)}) {
        Biquad b(48000.0f, type);
        EXPECT_FALSE(b.setFilterParams(1000.0f, 0.7f, 0.0f)) << int(type);
        std::vector<float> x = testing::whiteNoise(16, 5);
        b.process(x.data(), x.data(), 16);
        EXPECT_EQ(x, std::vector<float>(16, 0.0f));
        // Coefficients given directly need no type; the gain of 2 turns 0.25 into 0.5.
        ASSERT_TRUE(b.setCoeffs(1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f));
        float y = 0.25f;
        b.process(&y, &y, 1);
        EXPECT_EQ(y, 0.5f);
    }
}

TEST(Biquad, UnchangedParametersAreNotRedesigned)
{
    Biquad b(48000.0f, Type::HighShelf);
    EXPECT_TRUE(b.setFilterParams(0.0f, 0.0f, 0.0f)) << "equal to the initial parameters";
    // Success here means that nothing had to be done, not that the filter is ready for use.
    EXPECT_EQ(b.getB0(), 0.0f) << "nothing designed";

    ASSERT_TRUE(b.setFilterParams(2000.0f, 0.7f, -6.0f));
    // 0.125 serves as a marker: a new design would overwrite it, while setCoeffs leaves the stored
    // parameters alone.
    ASSERT_TRUE(b.setCoeffs(1.0f, 0.0f, 0.0f, 0.125f, 0.0f, 0.0f));
    EXPECT_TRUE(b.setFilterParams(2000.0f, 0.7f, -6.0f));
    EXPECT_EQ(b.getB0(), 0.125f) << "the repeated call designed again";
}

TEST(Biquad, RefusedParametersAreTriedAgain)
{
    Biquad b(48000.0f, Type::LowPass);
    ASSERT_TRUE(b.setFilterParams(1000.0f, 0.7071f, 0.0f));
    float const a1 = b.getA1();
    // Q 0 makes alpha infinite: the design is refused, twice.
    EXPECT_FALSE(b.setFilterParams(5000.0f, 0.0f, 0.0f));
    // The second refusal shows that refused parameters are not stored. Otherwise this call would
    // look unchanged and report success.
    EXPECT_FALSE(b.setFilterParams(5000.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.getA1(), a1);
    EXPECT_EQ(b.frequency, 1000.0f);
    // Back to the stored parameters: nothing to do.
    EXPECT_TRUE(b.setFilterParams(1000.0f, 0.7071f, 0.0f));
}

TEST(Biquad, InPlaceMatchesSeparateBuffers)
{
    Biquad a(48000.0f, Type::PeakingEQ), b(48000.0f, Type::PeakingEQ);
    a.setFilterParams(800.0f, 2.0f, 9.0f);
    b.setFilterParams(800.0f, 2.0f, 9.0f);
    std::vector<float> const x = testing::whiteNoise(300, 9);
    std::vector<float> inPlace = x, out(300);
    // In place, each output overwrites the input sample it came from, so the filter has to keep
    // that sample before writing. Losing it would break the exact match.
    a.process(inPlace.data(), inPlace.data(), 300);
    b.process(x.data(), out.data(), 300);
    EXPECT_EQ(inPlace, out);
}

TEST(Biquad, StatesSurviveARedesignAndResetClearsThem)
{
    Biquad b(48000.0f, Type::LowPass);
    b.setFilterParams(500.0f, 0.7f, 0.0f);
    std::vector<float> x(64, 1.0f);
    b.process(x.data(), x.data(), 64);
    float const y1 = b.y1;
    // A new design swaps the coefficients under a running filter without clearing its history.
    b.setFilterParams(900.0f, 0.7f, 0.0f);
    EXPECT_EQ(b.y1, y1);

    // reset clears history and coefficients and takes the new rate and type, but keeps the stored
    // parameters. Repeating the same parameters therefore designs nothing, and the filter stays
    // silent until one of them changes or coefficients are set directly.
    b.reset(44100.0f, Type::HighPass);
    EXPECT_EQ(b.sampleRate, 44100.0f);
    EXPECT_EQ(b.y1, 0.0f);
    EXPECT_EQ(b.x1, 0.0f);
    EXPECT_EQ(b.getA0(), 1.0f);
    EXPECT_EQ(b.getB0(), 0.0f);
    EXPECT_EQ(b.frequency, 900.0f);
    EXPECT_TRUE(b.setFilterParams(900.0f, 0.7f, 0.0f)) << "parameters kept, so nothing redesigned";
    EXPECT_EQ(b.getB0(), 0.0f);
}

} // namespace
} // namespace ZEV

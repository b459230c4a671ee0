/*
 * Checks the gains of AmbiCoefGenerator against sources that do not share its code: written-out
 * formulas, scipy in a Python process, an orthogonality integral and fixed values. Most tests go
 * through gainsOf, which builds a new generator for each direction so that no cached state carries
 * over, and several share the sample points of directions. The last test keeps one generator alive
 * to examine its caching.
 */
#include "engine/core/Zv_AmbiCoefGenerator.h"
#include "python_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

using ZEV::AmbisonicsFormat;
using ZEV::AMBI::AmbiCoefGenerator;

constexpr double kPi = 3.14159265358979323846;

std::vector<double> gainsOf(AmbisonicsFormat format, double azimuth, double elevation)
{
    AmbiCoefGenerator gen(format);
    // The generator wants the angle from the zenith: elevation 0 becomes π/2 and the zenith
    // becomes 0. Narrowing to float here limits how closely the gains can match double references.
    gen.setThetaPhi(float(azimuth), float(kPi / 2 - elevation));
    return std::vector<double>(gen.getGains(), gen.getGains() + gen.getNumberOfHarmonics());
}

// Real SN3D harmonics up to order 3 written out (ACN order, no Condon-Shortley phase).
std::vector<double> closedFormThirdOrder(double az, double el)
{
    double const s = std::sin(el), c = std::cos(el);
    // Entry n² + n + m holds mode (n, m). Entry 6 is (2, 0), which gives -0.5 on the horizon,
    // where s = 0.
    return {
        1.0,
        std::sin(az) * c, s, std::cos(az) * c,
        std::sqrt(3.0) / 2 * std::sin(2 * az) * c * c,
        std::sqrt(3.0) / 2 * std::sin(az) * std::sin(2 * el),
        (3 * s * s - 1) / 2,
        std::sqrt(3.0) / 2 * std::cos(az) * std::sin(2 * el),
        std::sqrt(3.0) / 2 * std::cos(2 * az) * c * c,
        std::sqrt(5.0 / 8) * std::sin(3 * az) * c * c * c,
        std::sqrt(15.0) / 2 * std::sin(2 * az) * s * c * c,
        std::sqrt(3.0 / 8) * std::sin(az) * c * (5 * s * s - 1),
        s * (5 * s * s - 3) / 2,
        std::sqrt(3.0 / 8) * std::cos(az) * c * (5 * s * s - 1),
        std::sqrt(15.0) / 2 * std::cos(2 * az) * s * c * c,
        std::sqrt(5.0 / 8) * std::cos(3 * az) * c * c * c,
    };
}

struct Direction {
    double az, el;
};

std::vector<Direction> directions()
{
    std::vector<Direction> dirs;
    // Stepping the sine of the elevation spreads the points evenly over the sphere. At i = 7, 2.03
    // wraps to 0.03 and gives -0.969; the 40 sines stay between -0.999 and 0.861, so asin is
    // defined. The azimuth climbs to about 11.4, which covers angles beyond one turn.
    for (int i = 0; i < 40; ++i)
        dirs.push_back({ -kPi + 0.37 * i + 0.11, std::asin(std::fmod(0.29 * i, 2.0) - 0.999) });
    return dirs;
}

TEST(AmbiCoef, ThirdOrderMatchesClosedForms)
{
    for (auto const& d : directions()) {
        auto const expect = closedFormThirdOrder(d.az, d.el);
        auto const got = gainsOf(AmbisonicsFormat::AmbiX3rd, d.az, d.el);
        ASSERT_EQ(got.size(), 16u);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[std::size_t(i)], expect[std::size_t(i)], 2e-6) << "ACN " << i;
        auto const second = gainsOf(AmbisonicsFormat::AmbiX2nd, d.az, d.el);
        auto const first = gainsOf(AmbisonicsFormat::AmbiX1st, d.az, d.el);
        // ACN only appends channels as the order grows, so order 2 must equal the first 9 gains
        // exactly, and order 1 the first 4.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(second[std::size_t(i)], got[std::size_t(i)]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(first[std::size_t(i)], got[std::size_t(i)]);
    }
}

// Orders 4 to 7 against scipy's associated Legendre functions (whose
// Condon-Shortley phase is taken out) and the SN3D factor.
TEST(AmbiCoef, HigherOrdersMatchScipy)
{
    auto const dirs = directions();
    std::ostringstream script;
    // 17 digits carry a double through text unchanged, so both sides evaluate the same direction.
    script.precision(17);
    script << "import numpy as np\nfrom scipy.special import lpmv\nfrom math import factorial, sqrt\n";
    script << "for az, el in [";
    for (auto const& d : dirs)
        script << "(" << d.az << "," << d.el << "),";
    script << "]:\n  x = np.sin(el)\n  out = []\n";
    script << "  for n in range(8):\n    for m in range(-n, n + 1):\n      a = abs(m)\n";
    script << "      N = sqrt((1 if a == 0 else 2) * factorial(n - a) / factorial(n + a))\n";
    script << "      P = (-1) ** a * lpmv(a, n, x)\n";
    script << "      out.append(N * P * (np.cos(a * az) if m >= 0 else np.sin(a * az)))\n";
    script << "  print(*out)\n";
    auto const numbers = ZEVTest::runPythonNumbers(script.str());
    // Orders 0 to 7 give 8² = 64 values per direction. The loop below indexes by k * 64 + i, so a
    // short answer has to stop the test here.
    ASSERT_EQ(numbers.size(), dirs.size() * 64);

    for (std::size_t k = 0; k < dirs.size(); ++k) {
        auto const got = gainsOf(AmbisonicsFormat::AmbiX7th, dirs[k].az, dirs[k].el);
        ASSERT_EQ(got.size(), 64u);
        for (std::size_t i = 0; i < 64; ++i)
            EXPECT_NEAR(got[i], numbers[k * 64 + i], 5e-6) << "ACN " << i;
    }
}

// SN3D harmonics are orthogonal with ∫ Y² dΩ = 4π / (2n + 1): a check that
// needs no second formula. Gauss-Legendre in sin(el), uniform in azimuth.
TEST(AmbiCoef, OrthogonalUpToSeventhOrderByQuadrature)
{
    // Two harmonics of order 7 multiply to degree 14 at most. 12 Gauss nodes are exact up to
    // degree 23, and 24 azimuths sum every frequency from 1 to 14 to zero, so the quadrature adds
    // only rounding error.
    int const nodes = 12, azimuths = 24;
    std::vector<double> x(nodes), w(nodes);
    for (int i = 0; i < nodes; ++i) { // Newton on the Legendre polynomial
        // The starting guess lies close to its root: i = 0 gives cos(0.06π) ≈ 0.9823 for the root
        // 0.9816.
        double z = std::cos(kPi * (i + 0.75) / (nodes + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = z;
            for (int k = 2; k <= nodes; ++k) {
                double const p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            // After the recurrence p1 is the polynomial of degree 12 and p0 that of degree 11,
            // which together give the derivative.
            dp = nodes * (z * p1 - p0) / (z * z - 1);
            z -= p1 / dp;
        }
        x[std::size_t(i)] = z;
        w[std::size_t(i)] = 2 / ((1 - z * z) * dp * dp);
    }
    int const count = 64;
    std::vector<double> gram(count * count, 0.0);
    for (int i = 0; i < nodes; ++i)
        for (int j = 0; j < azimuths; ++j) {
            double const az = 2 * kPi * j / azimuths;
            auto const y = gainsOf(AmbisonicsFormat::AmbiX7th, az, std::asin(x[std::size_t(i)]));
            // The node weights sum to 2, so all weights together make 4π, the area of the sphere.
            double const weight = w[std::size_t(i)] * 2 * kPi / azimuths;
            for (int a = 0; a < count; ++a)
                for (int b = 0; b < count; ++b)
                    gram[std::size_t(a * count + b)] += weight * y[std::size_t(a)] * y[std::size_t(b)];
        }
    for (int a = 0; a < count; ++a) {
        // Order n fills channels n² to n² + 2n, so the truncated root recovers it: a = 6 gives n =
        // 2 and an expected 4π / 5.
        int const n = int(std::sqrt(double(a)));
        for (int b = 0; b < count; ++b) {
            double const expect = a == b ? 4 * kPi / (2 * n + 1) : 0.0;
            EXPECT_NEAR(gram[std::size_t(a * count + b)], expect, 2e-5) << a << "," << b;
        }
    }
}

TEST(AmbiCoef, WorkedValuesAndEngineFormats)
{
    auto g = gainsOf(AmbisonicsFormat::AmbiX1st, 0.0, 0.0);
    EXPECT_NEAR(g[0], 1.0, 1e-7);
    EXPECT_NEAR(g[1], 0.0, 1e-7);
    EXPECT_NEAR(g[2], 0.0, 1e-7);
    EXPECT_NEAR(g[3], 1.0, 1e-7);

    g = gainsOf(AmbisonicsFormat::ZevFirstOrder, 0.0, 0.0);
    EXPECT_NEAR(g[0], 0.4886025119, 1e-7);
    EXPECT_NEAR(g[1], 0.4886025119, 1e-7);
    EXPECT_NEAR(g[2], 0.0, 1e-7);
    EXPECT_NEAR(g[3], 0.0, 1e-7);

    AmbiCoefGenerator hybrid(AmbisonicsFormat::Hybrid);
    ASSERT_EQ(hybrid.getNumberOfHarmonics(), 8);
    // Pairs of n and m in channel order, which is not ACN: the largest |m| comes first, positive
    // before negative. (2, 0) is absent, which leaves eight.
    int const modes[8][2] = { { 0, 0 }, { 1, 1 }, { 1, -1 }, { 1, 0 }, { 2, 2 }, { 2, -2 }, { 2, 1 }, { 2, -1 } };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(hybrid.getModeNumberN(i), modes[i][0]);
        EXPECT_EQ(hybrid.getModeNumberM(i), modes[i][1]);
    }
    // Built at the zenith.
    float const zenith[8] = { 0.4886025119f, 0, 0, 0.4886025119f, 0, 0, 0, 0 };
    // At the zenith every mode with m other than 0 vanishes, so only channels 0 and 3 remain.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(hybrid.getGains()[i], zenith[i], 1e-7) << i;

    // The engine's azimuth is the ambiX azimuth plus 90°: (1,1) carries −Y, (1,−1) carries X.
    for (auto const& d : directions()) {
        auto const amb = gainsOf(AmbisonicsFormat::AmbiX1st, d.az, d.el);
        // This agrees with the fixed values above: engine azimuth 0 is ambiX azimuth -90°, where Y
        // is -1, so channel 1 comes out positive.
        auto const eng = gainsOf(AmbisonicsFormat::ZevFirstOrder, d.az + kPi / 2, d.el);
        EXPECT_NEAR(eng[1], -0.4886025119 * amb[1], 1e-6);
        EXPECT_NEAR(eng[2], 0.4886025119 * amb[3], 1e-6);
        EXPECT_NEAR(eng[3], 0.4886025119 * amb[2], 1e-6);
    }
}

TEST(AmbiCoef, EightChannelFormatDropsTheZonalSecondOrderChannel)
{
    for (auto const& d : directions()) {
        auto const nine = gainsOf(AmbisonicsFormat::AmbiX2nd, d.az, d.el);
        auto const eight = gainsOf(AmbisonicsFormat::AmbiX8Channel, d.az, d.el);
        ASSERT_EQ(eight.size(), 8u);
        // ACN 6 is mode (2, 0). Leaving it out shifts the rest down by one, so channel 6 reads ACN
        // 7.
        int const acn[8] = { 0, 1, 2, 3, 4, 5, 7, 8 };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(eight[std::size_t(i)], nine[std::size_t(acn[i])]);
    }
}

TEST(AmbiCoef, CachingNoneFormatsWithoutCoefficientsAndLegendreEdges)
{
    AmbiCoefGenerator gen(AmbisonicsFormat::AmbiX2nd);
    gen.setThetaPhi(0.3f, 1.1f);
    gen.gains[4] = 123.0f; // marker: an unchanged pair must not recompute
    gen.setThetaPhi(0.3f, 1.1f);
    EXPECT_EQ(gen.gains[4], 123.0f);
    gen.setThetaPhi(0.3f, 1.2f);
    EXPECT_NE(gen.gains[4], 123.0f);
    gen.gains[4] = 123.0f;
    // NaN differs even from itself, so it must never count as an unchanged angle.
    gen.setThetaPhi(std::nanf(""), 1.2f);
    EXPECT_NE(gen.gains[4], 123.0f);

    AmbiCoefGenerator none(AmbisonicsFormat::None);
    EXPECT_EQ(none.getNumberOfHarmonics(), 0);
    none.setThetaPhi(1.0f, 1.0f);

    // These formats must keep zero gains even after a direction is set; one that reports no
    // harmonics passes with an empty loop.
    for (int f : { 2, 3, 12, 13, 77 }) {
        AmbiCoefGenerator gen2(static_cast<AmbisonicsFormat>(f));
        gen2.setThetaPhi(0.4f, 0.9f);
        for (int i = 0; i < gen2.getNumberOfHarmonics(); ++i)
            EXPECT_EQ(gen2.getGains()[i], 0.0f) << f;
    }
    EXPECT_EQ(AmbiCoefGenerator(AmbisonicsFormat::AmbiX9th).getNumberOfHarmonics(), 100);

    EXPECT_EQ(gen.calcAssociatedLegendre(3, 4, 0.3), 0.0);
    // sqrt(1 - 0.36) = 0.8 with a positive sign shows that the Condon-Shortley phase is left out.
    EXPECT_DOUBLE_EQ(gen.calcAssociatedLegendre(1, 1, 0.6), 0.8);
    // Negative m: (−1)^m (n−m)!/(n+m)! P(n, m)
    EXPECT_DOUBLE_EQ(gen.calcAssociatedLegendre(2, -1, 0.5), -gen.calcAssociatedLegendre(2, 1, 0.5) / 6.0);
}

} // namespace

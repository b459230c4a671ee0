// Gradients and FHOG features against closed forms and against a second,
// direct computation in double precision written from the definitions.
#include "staple_tracker/Fhog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Planar, column-major image: channel c, row y, column x at c*h*w + x*h + y.
struct Image {
    int h, w, d;
    std::vector<float> v;
    Image(int h_, int w_, int d_) : h(h_), w(w_), d(d_), v(static_cast<std::size_t>(h_) * w_ * d_) {}
    // With h = 16 and w = 20, channel 1, row 2, column 3 is at 320 + 48 + 2 = 370. Neighbours in a
    // column are adjacent in memory.
    float& at(int c, int y, int x) { return v[static_cast<std::size_t>(c) * h * w + static_cast<std::size_t>(x) * h + y]; }
};

// Magnitude M and orientation O in radians, one value per pixel in the same column-major order as
// Image. There is a single plane however many channels the image has.
struct Gradient {
    std::vector<float> M, O;
};

// With full set, orientations cover 0 to 2 pi; otherwise opposite directions are folded together
// into 0 to pi.
Gradient gradientOf(Image& image, bool full = true)
{
    Gradient g{std::vector<float>(image.v.size() / image.d), std::vector<float>(image.v.size() / image.d)};
    gradMag(image.v.data(), g.M.data(), g.O.data(), image.h, image.w, image.d, full);
    return g;
}

std::vector<float> fhogOf(const Gradient& g, int h, int w, int bin, int softBin = -1, float clip = 0.2f)
{
    // Must start at zero because fhog adds into its output. Of the 32 channels, 0 to 17 hold
    // signed orientations, 18 to 26 unsigned ones, 27 to 30 one sum for each block normaliser, and
    // 31 stays empty. Rows and columns that do not fill a cell are dropped by the integer
    // division.
    std::vector<float> H(static_cast<std::size_t>(h / bin) * (w / bin) * 32, 0.0f);
    fhog(g.M.data(), g.O.data(), H.data(), h, w, bin, 9, softBin, clip);
    return H;
}

// Intensity ramp I = a (x cos phi + y sin phi) in three equal channels: one
// gradient everywhere, so every cell holds the same histogram and every block
// normaliser is 1 / (2 a).
TEST(Fhog, RampGivesClosedFormFeaturesForEveryOrientation)
{
    const int h = 16, w = 20, bin = 4, hb = h / bin, wb = w / bin, nb = hb * wb;
    for (int k = 0; k < 18; ++k) {
        SCOPED_TRACE(k);
        // Steps of 20 degrees hit the centres of the 18 signed bins, so nearest-bin rounding puts
        // the whole gradient into bin k. Some ramps run below 0 or above 255, which is harmless in
        // float pixels.
        const double phi = k * 20.0 * kPi / 180.0, a = 6.0;
        Image image(h, w, 3);
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                    image.at(c, y, x) = static_cast<float>(128.0 + a * (x * std::cos(phi) + y * std::sin(phi)));
        const auto H = fhogOf(gradientOf(image), h, w, bin);
        for (int ch = 0; ch < 32; ++ch) {
            double expected = 0.0;
            // A cell's histogram value is a, and a / (2 a) = 0.5 is clipped to 0.2. Four
            // normalisers with weight 0.5 give 4 * 0.5 * 0.2 = 0.4. The unsigned channel gets the
            // same value: k = 13 also fills channel 18 + 4 = 22.
            if (ch == k || ch == 18 + k % 9)
                expected = 0.4;
            else if (ch >= 27 && ch <= 30)
                expected = 0.2357 * 0.2;
            for (int cell = 0; cell < nb; ++cell)
                ASSERT_NEAR(H[ch * nb + cell], expected, 1e-3) << "channel " << ch << " cell " << cell;
        }
    }
}

TEST(Fhog, FlatImageHasTinyMagnitudeUprightOrientationAndNoFeatures)
{
    const int h = 12, w = 8;
    Image image(h, w, 3);
    std::fill(image.v.begin(), image.v.end(), 77.0f);
    const auto g = gradientOf(image);
    for (std::size_t i = 0; i < g.M.size(); ++i) {
        // Strictly positive, so a division by the magnitude stays finite. Both differences are
        // zero, and the arccosine of zero is the upright orientation pi / 2.
        ASSERT_GT(g.M[i], 0.0f);
        ASSERT_LT(g.M[i], 2e-10f);
        ASSERT_NEAR(g.O[i], kPi / 2, 1e-6);
    }
    // The normalisation must not blow the tiny magnitudes up into visible features.
    for (float f : fhogOf(g, h, w, 4))
        ASSERT_NEAR(f, 0.0f, 1e-6);
}

struct OrientationCase {
    const char* what;
    double gx, gy;      // the slope of a ramp
    bool full;
    double expected;    // orientation
    // Wider near 0 and pi, where the arccosine is steep: one table step of 1/10000 from a cosine
    // of 1 already moves the angle by about 0.014.
    double tolerance;
};

class GradMagOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(GradMagOrientation, OfARamp)
{
    const auto c = GetParam();
    Image image(8, 8, 1);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            image.at(0, y, x) = static_cast<float>(100.0 + c.gx * x + c.gy * y);
    const auto g = gradientOf(image, c.full);
    for (std::size_t i = 0; i < g.O.size(); ++i) {
        ASSERT_NEAR(g.O[i], c.expected, c.tolerance) << c.what;
        // Holds at the border too, because a one-sided difference of a ramp gives the same slope.
        ASSERT_NEAR(g.M[i], std::hypot(c.gx, c.gy), 1e-3 * std::hypot(c.gx, c.gy)) << c.what;
    }
}

// Rows count downwards, so slope (2, -2) points up and to the right. Over the full circle that is
// 2 pi - pi / 4; folded into the half circle it is 3 pi / 4.
INSTANTIATE_TEST_SUITE_P(
    Slopes, GradMagOrientation,
    ::testing::Values(OrientationCase{"rising right", 3, 0, false, 0.0, 0.03},
                      OrientationCase{"rising down", 0, 3, false, kPi / 2, 1e-4},
                      OrientationCase{"falling right", -3, 0, false, 3.1415918, 0.03},
                      OrientationCase{"rising up, full", 2, -2, true, 2 * kPi - kPi / 4, 1e-3},
                      OrientationCase{"rising up, half", 2, -2, false, kPi - kPi / 4, 1e-3}));

TEST(Fhog, FallingRightIsTheLargestTableValueExactly)
{
    Image image(4, 4, 1);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            image.at(0, y, x) = static_cast<float>(50 - 4 * x);
    const auto g = gradientOf(image, false);
    for (float o : g.O)
        EXPECT_TRUE(o == 3.1415918f || std::fabs(o - 3.1415918f) < 0.03f);
    // 3.1415918 lies just below pi as a float, so the half-circle range stays open at its upper
    // end.
    EXPECT_LT(*std::max_element(g.O.begin(), g.O.end()), static_cast<float>(kPi));
}

TEST(Fhog, GradMagMatchesExactGradientOnNoise)
{
    // Neither side is a multiple of four, so pixels left over after groups of four are covered as
    // well.
    const int h = 13, w = 11, d = 3;
    Image image(h, w, d);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    for (float& v : image.v)
        v = value(rng);
    const auto g = gradientOf(image);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            // The strongest channel, with one-sided differences of weight 1 at the border.
            double best = -1, bgx = 0, bgy = 0;
            for (int c = 0; c < d; ++c) {
                // Clamping makes the divisor 2 inside the image and 1 at its border: at x = 0 the
                // columns are 0 and 1.
                const int xl = std::max(x - 1, 0), xr = std::min(x + 1, w - 1);
                const int yu = std::max(y - 1, 0), yd = std::min(y + 1, h - 1);
                const double gx = (image.at(c, y, xr) - image.at(c, y, xl)) / double(xr - xl);
                const double gy = (image.at(c, yd, x) - image.at(c, yu, x)) / double(yd - yu);
                // The strict comparison keeps the earlier channel on a tie. Starting from -1,
                // channel 0 is taken even when its gradient is zero.
                if (gx * gx + gy * gy > best) {
                    best = gx * gx + gy * gy;
                    bgx = gx;
                    bgy = gy;
                }
            }
            const double mag = std::sqrt(best);
            const std::size_t i = static_cast<std::size_t>(x) * h + y;
            ASSERT_NEAR(g.M[i], mag, 1e-3 * mag + 1e-6);
            // The direction of a very weak gradient is too uncertain to compare.
            if (mag > 1.0) {
                double o = std::atan2(bgy, bgx);
                if (o < 0)
                    o += 2 * kPi;
                double diff = std::fabs(g.O[i] - o);
                // Angles wrap around: 0.01 and 6.27 are 6.26 apart as numbers but only about 0.023
                // on the circle.
                diff = std::min(diff, 2 * kPi - diff);
                ASSERT_LT(diff, 0.03) << "x " << x << " y " << y;
            }
        }
}

TEST(Fhog, TiesBetweenChannelsKeepTheEarlierChannel)
{
    // Channel 0 rises to the right, channel 1 rises downwards, equally steep.
    Image image(8, 8, 2);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            image.at(0, y, x) = static_cast<float>(10 + 5 * x);
            image.at(1, y, x) = static_cast<float>(10 + 5 * y);
        }
    const auto g = gradientOf(image, false);
    // Channel 0 alone has orientation 0 and channel 1 alone has pi / 2, so a small value at every
    // pixel shows that channel 0 won everywhere.
    for (float o : g.O)
        ASSERT_LT(o, 0.05f);
}

// Direct FHOG from the definitions: per pixel cell coordinates (x + 0.5) / bin
// - 0.5 with linear weights, border cells scaled by 8/7, clamped 2 x 2 blocks.
std::vector<double> referenceFhog(const std::vector<float>& M, const std::vector<float>& O, int h, int w,
                                  int bin, int nOrients, int softBin, double clip)
{
    const int hb = h / bin, wb = w / bin, nb = hb * wb, n2 = 2 * nOrients;
    std::vector<double> R1(static_cast<std::size_t>(nb) * n2, 0.0);
    // Cells are column-major like the pixels: orientation plane first, then cell column, then cell
    // row.
    auto cell = [&](int o, int cx, int cy) -> double& { return R1[static_cast<std::size_t>(o) * nb + cx * hb + cy]; };
    // Bins per radian, 18 / (2 pi) = 2.865 for nine orientations. It is kept in float because
    // double arithmetic could round an angle near a bin edge into the other bin.
    const float oMult = static_cast<float>(n2) / (2.0f * 3.14159265f);
    for (int x = 0; x < wb * bin; ++x)
        for (int y = 0; y < hb * bin; ++y) {
            const std::size_t i = static_cast<std::size_t>(x) * h + y;
            // Divided by the pixels in a cell, so that a uniform magnitude m gives an inner cell
            // the value m again.
            const double m = M[i] / double(bin * bin);
            int bins[2];
            double wo[2];
            // Splits the pixel between two neighbouring bins: 2.3 gives bin 2 weight 0.7 and bin 3
            // weight 0.3, while 17.6 is shared by bins 17 and 0.
            if (softBin >= 0) {
                const float o = O[i] * oMult;
                const int o0 = static_cast<int>(o);
                const double od = o - static_cast<float>(o0);
                bins[0] = o0 >= n2 ? 0 : o0;
                bins[1] = (bins[0] + 1) >= n2 ? 0 : bins[0] + 1;
                wo[0] = 1 - od;
                wo[1] = od;
            } else {
                // Takes the nearest bin alone: 17.6 rounds to 18, which wraps to 0. The second bin
                // has weight 0 and adds nothing.
                const int o0 = static_cast<int>(O[i] * oMult + 0.5f);
                bins[0] = o0 >= n2 ? 0 : o0;
                bins[1] = 0;
                wo[0] = 1;
                wo[1] = 0;
            }
            // With bin 4, x = 5 lies at 0.875 and gives cell 0 weight 0.125 and cell 1 weight
            // 0.875. At x = 0 the coordinate is -0.375, and floor gives cell -1 where a plain cast
            // would give 0 and a negative weight.
            const double xc = (x + 0.5) / bin - 0.5, yc = (y + 0.5) / bin - 0.5;
            const int x0 = static_cast<int>(std::floor(xc)), y0 = static_cast<int>(std::floor(yc));
            const double dx = xc - x0, dy = yc - y0;
            for (int sx = 0; sx < 2; ++sx)
                for (int sy = 0; sy < 2; ++sy) {
                    const int cx = x0 + sx, cy = y0 + sy;
                    // The share of a cell outside the grid is lost; the scaling of border cells
                    // below makes up for it.
                    if (cx < 0 || cy < 0 || cx >= wb || cy >= hb)
                        continue;
                    const double ws = (sx ? dx : 1 - dx) * (sy ? dy : 1 - dy);
                    for (int b = 0; b < 2; ++b)
                        cell(bins[b], cx, cy) += ws * wo[b] * m;
                }
        }
    for (int o = 0; o < n2; ++o)
        for (int cx = 0; cx < wb; ++cx)
            for (int cy = 0; cy < hb; ++cy) {
                // With bin 4 a border cell collects weight 3.5 of 4 along that axis, which 8/7
                // restores. A corner cell touches two borders and is scaled twice, by about 1.306.
                const int borders = (cx == 0) + (cy == 0) + (cx == wb - 1) + (cy == hb - 1);
                cell(o, cx, cy) *= std::pow(8.0 / 7.0, borders);
            }
    std::vector<double> R2(static_cast<std::size_t>(nb) * nOrients), E(nb, 0.0);
    for (int o = 0; o < nOrients; ++o)
        for (int c = 0; c < nb; ++c) {
            // Opposite directions, nine bins apart, are added before squaring, so the block energy
            // comes from unsigned orientations.
            R2[o * nb + c] = R1[o * nb + c] + R1[(o + nOrients) * nb + c];
            E[c] += R2[o * nb + c] * R2[o * nb + c];
        }
    // For bin 4 this is about 9.8e-8. It keeps the inverse square root finite when all four cells
    // of a block are empty.
    const double eps = 1e-4 / 4 / std::pow(bin, 4);
    auto block = [&](int bx, int by) {
        // Moves a block that would stick out back inside, so border cells reuse the nearest whole
        // block. It needs at least two cells each way, or the upper limit falls below the lower
        // one and std::clamp is undefined.
        bx = std::clamp(bx, 0, wb - 2);
        by = std::clamp(by, 0, hb - 2);
        auto e = [&](int cx, int cy) { return E[cx * hb + cy]; };
        return 1.0 / std::sqrt(e(bx, by) + e(bx, by + 1) + e(bx + 1, by) + e(bx + 1, by + 1) + eps);
    };
    std::vector<double> H(static_cast<std::size_t>(nb) * 32, 0.0);
    for (int cx = 0; cx < wb; ++cx)
        for (int cy = 0; cy < hb; ++cy) {
            // The four 2 x 2 blocks that contain the cell. Their order decides which of channels
            // 27 to 30 each one feeds.
            const double N[4] = {block(cx, cy), block(cx, cy - 1), block(cx - 1, cy), block(cx - 1, cy - 1)};
            const int c = cx * hb + cy;
            for (int o = 0; o < n2; ++o)
                for (int k = 0; k < 4; ++k) {
                    // Clipping happens separately for each normaliser, before the sum.
                    const double t = std::min(R1[o * nb + c] * N[k], clip);
                    H[o * nb + c] += 0.5 * t;
                    H[(3 * nOrients + k) * nb + c] += 0.2357 * t;
                }
            for (int o = 0; o < nOrients; ++o)
                for (int k = 0; k < 4; ++k)
                    H[(n2 + o) * nb + c] += 0.5 * std::min(R2[o * nb + c] * N[k], clip);
        }
    return H;
}

struct ReferenceCase {
    int h, w, bin, softBin;
    float clip;
};

class FhogReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(FhogReference, MatchesDirectComputation)
{
    const auto c = GetParam();
    // The seed depends on the size, so every run of a case sees the same noise.
    std::mt19937 rng(c.h * 131 + c.w);
    std::uniform_real_distribution<float> mag(0.0f, 60.0f), angle(0.0f, 6.2831f);
    Gradient g{std::vector<float>(static_cast<std::size_t>(c.h) * c.w), std::vector<float>(static_cast<std::size_t>(c.h) * c.w)};
    for (std::size_t i = 0; i < g.M.size(); ++i) {
        g.M[i] = mag(rng);
        g.O[i] = angle(rng);
    }
    const auto H = fhogOf(g, c.h, c.w, c.bin, c.softBin, c.clip);
    const auto expected = referenceFhog(g.M, g.O, c.h, c.w, c.bin, 9, c.softBin, c.clip);
    const int nb = (c.h / c.bin) * (c.w / c.bin);
    for (int ch = 0; ch < 31; ++ch)
        for (int cell = 0; cell < nb; ++cell)
            ASSERT_NEAR(H[ch * nb + cell], expected[ch * nb + cell], 2e-5) << "channel " << ch << " cell " << cell;
    for (int cell = 0; cell < nb; ++cell)
        ASSERT_EQ(H[31 * nb + cell], 0.0f) << "channel 31 is never written";
}

// Sizes such as 23 x 18 leave rows and columns over, and 10 x 10 has just one block. A normalised
// value cannot exceed 1, so a clip of 10 turns clipping off. The fourth case is the one with soft
// orientation bins.
INSTANTIATE_TEST_SUITE_P(Sizes, FhogReference,
                         ::testing::Values(ReferenceCase{16, 16, 4, -1, 0.2f}, ReferenceCase{23, 18, 4, -1, 0.2f},
                                           ReferenceCase{10, 10, 4, -1, 0.2f}, ReferenceCase{40, 28, 4, 1, 0.2f},
                                           ReferenceCase{21, 35, 3, -1, 0.2f}, ReferenceCase{24, 16, 4, -1, 10.0f},
                                           ReferenceCase{8, 12, 4, -1, 0.2f}));

TEST(Fhog, TenByTenWithBinFourHasOneBlockSharedByEveryCell)
{
    // Two by two cells, rows and columns 8 and 9 ignored: HOG's four
    // normalisation groups are then equal in every cell.
    const int h = 10, w = 10, bin = 4, nOrients = 9, nb = 4;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> mag(0.0f, 10.0f), angle(0.0f, 3.14f);
    std::vector<float> M(h * w), O(h * w);
    for (int i = 0; i < h * w; ++i) {
        M[i] = mag(rng);
        O[i] = angle(rng);
    }
    // Filled with -1 while H2 below starts at zero. Their equality at the end also shows that hog
    // overwrites every value, unlike fhog, which adds.
    std::vector<float> H(static_cast<std::size_t>(nb) * 4 * nOrients, -1.0f);
    hog(M.data(), O.data(), H.data(), h, w, bin, nOrients, -1, false, 100.0f);
    for (int o = 0; o < nOrients; ++o)
        for (int cell = 0; cell < nb; ++cell)
            for (int k = 1; k < 4; ++k)
                ASSERT_FLOAT_EQ(H[(k * nOrients + o) * nb + cell], H[o * nb + cell]);
    // Pixels in the ignored rows and columns change nothing.
    std::vector<float> M2 = M;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (x >= 8 || y >= 8)
                M2[x * h + y] = 1000.0f;
    std::vector<float> H2(H.size());
    hog(M2.data(), O.data(), H2.data(), h, w, bin, nOrients, -1, false, 100.0f);
    EXPECT_EQ(H, H2);
}

TEST(Fhog, AddsIntoItsOutputSoTwoCallsDouble)
{
    const int h = 16, w = 12;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> mag(0.0f, 10.0f), angle(0.0f, 6.28f);
    Gradient g{std::vector<float>(h * w), std::vector<float>(h * w)};
    for (int i = 0; i < h * w; ++i) {
        g.M[i] = mag(rng);
        g.O[i] = angle(rng);
    }
    const auto once = fhogOf(g, h, w, 4);
    std::vector<float> twice(once.size(), 0.0f);
    // The second call does not clear the first result, so callers have to zero the buffer
    // themselves.
    fhog(g.M.data(), g.O.data(), twice.data(), h, w, 4, 9, -1, 0.2f);
    fhog(g.M.data(), g.O.data(), twice.data(), h, w, 4, 9, -1, 0.2f);
    for (std::size_t i = 0; i < once.size(); ++i)
        ASSERT_FLOAT_EQ(twice[i], 2 * once[i]);
}

TEST(Fhog, QuantisationRoundsTheLastHalfBinIntoBinZero)
{
    const int nb = 5, nOrients = 9;
    const float binWidth = 3.14159265f / nOrients;
    // In units of a bin these are 0.2, just over 8.5 and 4.6. They round to bins 0, 9 and 5, and 9
    // wraps to 0. The extra 1e-4 pushes the second value clearly past the rounding edge.
    const float O[3] = {0.2f * binWidth, (nOrients - 0.5f) * binWidth + 1e-4f, 4.6f * binWidth};
    const float M[3] = {2, 2, 2};
    int O0[3], O1[3];
    float M0[3], M1[3];
    gradQuantize(O, M, O0, O1, M0, M1, nb, 3, 0.5f, nOrients, false, false);
    EXPECT_EQ(O0[0], 0);
    EXPECT_EQ(O0[1], 0);
    // Bins come back as offsets into the histogram, the bin number times nb: 5 * 5 = 25.
    EXPECT_EQ(O0[2], 5 * nb);
    for (int i = 0; i < 3; ++i) {
        // The magnitude 2 times the norm 0.5. Without interpolation the second bin gets weight 0.
        EXPECT_FLOAT_EQ(M0[i], 1.0f);
        EXPECT_EQ(M1[i], 0.0f);
        EXPECT_EQ(O1[i], 0);
    }
    // Now 4.6 is split: bin 4 gets 0.4 and bin 5 gets 0.6 of the scaled magnitude 1.
    gradQuantize(O, M, O0, O1, M0, M1, nb, 3, 0.5f, nOrients, false, true);
    EXPECT_EQ(O0[2], 4 * nb);
    EXPECT_EQ(O1[2], 5 * nb);
    EXPECT_NEAR(M1[2], 0.6f, 1e-5);
    EXPECT_NEAR(M0[2], 0.4f, 1e-5);
    EXPECT_EQ(O1[1], 0); // the bin after the last wraps to 0
}

TEST(Fhog, AcosTableHasItsGuardsAndStaysBelowPi)
{
    // The pointer refers to the middle of the table, so negative indices are valid: entry i holds
    // the arccosine of i / 10000. The entries past 10000 on either side repeat the end values, for
    // a cosine that rounding has pushed slightly beyond 1 or -1.
    const float* a = acosTable();
    EXPECT_FLOAT_EQ(a[0], std::acos(0.0f));
    EXPECT_EQ(a[10009], 0.0f);
    EXPECT_EQ(a[10000], 0.0f);
    EXPECT_EQ(a[-10010], 3.1415918f);
    EXPECT_EQ(a[-10000], 3.1415918f);
    EXPECT_FLOAT_EQ(a[5000], std::acos(0.5f));
    for (int i = -10010; i < 10010; ++i)
        ASSERT_LT(a[i], static_cast<float>(kPi));
}

TEST(Fhog, GradMagNormDividesByTheSumPlusNorm)
{
    // Element 4 gives 5 / (2 + 1) and element 8 gives 9 / (3 + 1) = 2.25. Ten values make two
    // groups of four and two left over, so both ways through a grouped loop are covered.
    alignas(16) float M[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    alignas(16) float S[10] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
    gradMagNorm(M, S, 2, 5, 1.0f);
    const float expected[10] = {0.5f, 1, 1.5f, 2, 5 / 3.f, 2, 7 / 3.f, 8 / 3.f, 2.25f, 2.5f};
    // The tolerance is relative and leaves room for an approximate reciprocal.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(M[i], expected[i], expected[i] * 1e-3);
}

} // namespace

/*
 * Checks the tracker's numeric helpers against values worked out by hand, OpenCV's own results or
 * a round trip. The inputs are small matrices, constant, ramped or random from a fixed seed, so a
 * failure repeats. The tests are independent of one another and share only the random matrix
 * helper. Besides results they pin down conventions callers depend on: which outputs may alias
 * inputs, how feature arrays are laid out, and what happens with empty lists or tiny images.
 */
#include "staple_tracker/StapleUtils.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

namespace {

namespace utils = ZEV::staple::utils;

// The seed fixes the contents, so two calls with the same arguments give equal matrices. Values
// lie between -1 and 1.
cv::Mat randomReal(int rows, int cols, unsigned seed)
{
    cv::Mat m(rows, cols, CV_32F);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, -1.0, 1.0);
    return m;
}

TEST(StapleUtils, FloorOdd)
{
    // The result is the largest odd number not above x, which is why 0 goes down to -1 and 18.7 to
    // 17.
    const std::pair<float, float> cases[] = {{17, 17}, {18, 17}, {1, 1}, {2, 1}, {0, -1}, {18.7f, 17}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(utils::floor_odd(x), expected) << x;
}

TEST(StapleUtils, InverseOfForwardGivesTheMatrixBack)
{
    // With rows set, each row is transformed by itself and has to be inverted by itself. Otherwise
    // the transform covers both dimensions and one inverse restores the matrix. The 7 x 12 size
    // tries an odd and an even length.
    for (bool rows : {false, true}) {
        const cv::Mat m = randomReal(7, 12, rows ? 3 : 4);
        cv::Mat spectrum, back;
        utils::fft(m, spectrum, rows);
        ASSERT_EQ(spectrum.type(), CV_32FC2);
        // The spectrum keeps the full size of the input with two channels, real and imaginary, and
        // is not packed into half the columns.
        ASSERT_EQ(spectrum.size(), m.size());
        if (rows) {
            for (int r = 0; r < m.rows; ++r) {
                cv::Mat rowBack;
                utils::ifft(spectrum.row(r), rowBack);
                EXPECT_LT(cv::norm(rowBack, m.row(r), cv::NORM_INF), 1e-5);
            }
        } else {
            utils::ifft(spectrum, back);
            EXPECT_LT(cv::norm(back, m, cv::NORM_INF), 1e-5);
        }
    }
}

TEST(StapleUtils, ForwardTransformInPlaceMatchesTheClosedForm)
{
    // The spectrum of a constant c over n points is n c at frequency 0, else 0.
    cv::Mat m(4, 6, CV_32F, cv::Scalar(0.5f));
    // Source and destination are the same matrix although the result needs twice the channels, so
    // the input must survive until it has been read. Here 24 points of 0.5 give 12 at frequency 0.
    utils::fft(m, m);
    ASSERT_EQ(m.type(), CV_32FC2);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            const auto v = m.at<cv::Vec2f>(r, c);
            EXPECT_NEAR(v[0], (r == 0 && c == 0) ? 12.0f : 0.0f, 1e-5);
            EXPECT_NEAR(v[1], 0.0f, 1e-5);
        }
    // A cosine of frequency 1 along 8 points: n/2 at bins 1 and 7.
    cv::Mat wave(1, 8, CV_32F);
    for (int k = 0; k < 8; ++k)
        wave.at<float>(0, k) = static_cast<float>(std::cos(2 * CV_PI * k / 8));
    cv::Mat spectrum;
    utils::fft(wave, spectrum, true);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(spectrum.at<cv::Vec2f>(0, k)[0], (k == 1 || k == 7) ? 4.0f : 0.0f, 1e-5);
}

TEST(StapleUtils, RegionWithinBoundsTestsTheCentreOnly)
{
    // Only the frame's size matters here, so its pixels are left unset.
    const cv::Mat frame(10, 20, CV_8UC3);
    struct Case {
        // For a 10 x 10 box at (14, 4) the centre is (19, 9), the last pixel of the 20 x 10 frame,
        // and still counts as inside. Moving it by half a pixel to 19.5 puts it outside. An empty
        // box is judged by its corner, which is also its centre.
        cv::Rect_<float> r;
        bool inside;
    } cases[] = {{{-4, -4, 10, 10}, true},  {{-6, 0, 10, 10}, false}, {{14, 4, 10, 10}, true},
                 {{14.5f, 4, 10, 10}, false}, {{0, 4, 0, 0}, true},      {{5, 9, 0, 0}, true},
                 {{5, 9.5f, 0, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(utils::isRegionWithinBounds(frame, c.r), c.inside) << c.r;
}

TEST(StapleUtils, SumAndAddAndScaleVectors)
{
    std::vector<cv::Mat> a = {randomReal(3, 4, 1), randomReal(3, 4, 2), randomReal(3, 4, 3)};
    std::vector<cv::Mat> b = {randomReal(3, 4, 4), randomReal(3, 4, 5), randomReal(3, 4, 6)};
    cv::Mat sum;
    utils::sumChannels(a, sum);
    EXPECT_LT(cv::norm(sum, a[0] + a[1] + a[2], cv::NORM_INF), 1e-6);

    std::vector<cv::Mat> out;
    utils::pixelWiseAdd(a, b, out, 0.25f, 0.75f);
    ASSERT_EQ(out.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(cv::norm(out[i], 0.25f * a[i] + 0.75f * b[i], cv::NORM_INF), 1e-6);
    // The clone is needed because copying a cv::Mat shares its pixels. Without it, the in-place
    // sum would also change a[0], which the expected value uses.
    std::vector<cv::Mat> same = {a[0].clone()};
    // The first input is also the output, so a running average can be updated without a second
    // list.
    utils::pixelWiseAdd(same, std::vector<cv::Mat>{b[0]}, same, 0.5f, 0.5f);
    EXPECT_LT(cv::norm(same[0], 0.5f * a[0] + 0.5f * b[0], cv::NORM_INF), 1e-6);

    std::vector<cv::Mat> scaled = {a[1].clone()};
    utils::multiplyConstantToVec(scaled, -3.0f);
    EXPECT_LT(cv::norm(scaled[0], -3.0f * a[1], cv::NORM_INF), 1e-6);
}

TEST(StapleUtils, EmptyListsRaiseTheMatrixLibrarysAssertion)
{
    cv::Mat out;
    std::vector<cv::Mat> none, hf;
    EXPECT_THROW(utils::sumChannels(none, out), cv::Exception);
    EXPECT_THROW(utils::computeHF(none, cv::Mat(2, 2, CV_32FC2, cv::Scalar(1, 0)), hf), cv::Exception);
    // Equal column counts do not help when the rows are 2 against 4. The second pair has a single
    // row, which may be repeated downwards, but its 2 columns do not match 3.
    EXPECT_THROW(utils::pixelWiseMult(cv::Mat(2, 3, CV_32FC2), cv::Mat(4, 3, CV_32FC2), out, 0, false),
                 cv::Exception);
    EXPECT_THROW(utils::pixelWiseMult(cv::Mat(1, 2, CV_32FC2), cv::Mat(4, 3, CV_32FC2), out, 0, false),
                 cv::Exception);
}

TEST(StapleUtils, ComplexProductsAndDivision)
{
    // (1 + 2i)(3 - 1i) = 5 + 5i; with the second conjugated (1 + 2i)(3 + 1i) = 1 + 7i.
    const cv::Mat a(1, 1, CV_32FC2, cv::Scalar(1, 2)), b(1, 1, CV_32FC2, cv::Scalar(3, -1));
    std::vector<cv::Mat> out;
    utils::pixelWiseMult(std::vector<cv::Mat>{a}, std::vector<cv::Mat>{b}, out, 0, false);
    EXPECT_EQ(out[0].at<cv::Vec2f>(0, 0), cv::Vec2f(5, 5));
    // A single matrix as second operand is applied to both entries of the list, and the last
    // argument conjugates that operand.
    utils::pixelWiseMult(std::vector<cv::Mat>{a, a}, b, out, 0, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].at<cv::Vec2f>(0, 0), cv::Vec2f(1, 7));

    // A row repeated down the matrix.
    cv::Mat row(1, 2, CV_32FC2), m(3, 2, CV_32FC2), prod;
    row.at<cv::Vec2f>(0, 0) = {2, 0};
    row.at<cv::Vec2f>(0, 1) = {0, 1};
    for (int r = 0; r < 3; ++r) {
        m.at<cv::Vec2f>(r, 0) = {float(r), 1};
        m.at<cv::Vec2f>(r, 1) = {1, float(r)};
    }
    // The row holds (2, i). For r = 2 the matrix row is (2 + i, 1 + 2i), so the products are 4 +
    // 2i and -2 + i.
    utils::pixelWiseMult(row, m, prod, 0, false);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(prod.at<cv::Vec2f>(r, 0), cv::Vec2f(2.0f * r, 2));
        EXPECT_EQ(prod.at<cv::Vec2f>(r, 1), cv::Vec2f(-float(r), 1)); // i (1 + r i) = -r + i
    }

    // Both parts divided by the real part of the denominator; its imaginary part is ignored.
    cv::Mat den(1, 2, CV_32FC2);
    // The large imaginary part makes the rule visible: (6 - 8i) / 2 = 3 - 4i, whereas a full
    // complex division by 2 + 100i would give numbers close to zero.
    den.at<cv::Vec2f>(0, 0) = {2, 100};
    den.at<cv::Vec2f>(0, 1) = {4, -7};
    cv::Mat num(1, 2, CV_32FC2);
    num.at<cv::Vec2f>(0, 0) = {6, -8};
    num.at<cv::Vec2f>(0, 1) = {1, 2};
    std::vector<cv::Mat> hf;
    utils::computeHF(std::vector<cv::Mat>{num}, den, hf);
    EXPECT_EQ(hf[0].at<cv::Vec2f>(0, 0), cv::Vec2f(3, -4));
    EXPECT_EQ(hf[0].at<cv::Vec2f>(0, 1), cv::Vec2f(0.25f, 0.5f));
}

TEST(StapleUtils, HanningWindows)
{
    cv::Mat_<float> w;
    // cv::Size takes width first, so (5, 1) is one row of five values. The window is symmetric and
    // reaches zero at both ends.
    utils::createHanningWindow(w, cv::Size(5, 1));
    ASSERT_EQ(w.size(), cv::Size(5, 1));
    const float expected[] = {0, 0.5f, 1, 0.5f, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(w(0, i), expected[i], 1e-7);
    utils::createHanningWindow(w, cv::Size(1, 5));
    ASSERT_EQ(w.size(), cv::Size(1, 5));
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(w(i, 0), expected[i], 1e-7);
    // A single point has no spacing to compute a cosine from, so the window is 1 and leaves the
    // data unchanged.
    utils::createHanningWindow(w, cv::Size(1, 1));
    EXPECT_EQ(w(0, 0), 1.0f);
    // This gives 3 rows and 4 columns. At (1, 1) the middle of three points contributes 1 and the
    // second of four contributes 0.5 * (1 - cos(120 degrees)) = 0.75.
    utils::createHanningWindow(w, cv::Size(4, 3));
    // Outer product of the row (3 points) and column (4 points) windows.
    EXPECT_NEAR(w(1, 1), 1.0 * 0.75, 1e-6);
    EXPECT_NEAR(w(1, 2), 1.0 * 0.75, 1e-6);
    EXPECT_EQ(w(0, 1), 0.0f);
}

TEST(StapleUtils, ScaleSharesResamplesBilinearOrAveragesAreas)
{
    cv::Mat m(30, 40, CV_32F);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            m.at<float>(r, c) = static_cast<float>(r * 40 + c);
    cv::Mat same;
    utils::scale(m, same, cv::Size(40, 30), cv::INTER_LINEAR);
    // When the size is already right, no pixels are copied. Writing to the result would therefore
    // change the source too.
    EXPECT_EQ(same.data, m.data);

    cv::Mat up, upExpected;
    utils::scale(m, up, cv::Size(80, 60), cv::INTER_LINEAR);
    cv::resize(m, upExpected, cv::Size(80, 60), 0, 0, cv::INTER_LINEAR);
    EXPECT_EQ(cv::norm(up, upExpected, cv::NORM_INF), 0.0);

    // Halving by area: each output is the mean of a 2 x 2 block of a linear ramp.
    cv::Mat down;
    // Linear interpolation is requested, yet shrinking averages areas. The first output is the
    // mean of 0, 1, 40 and 41, which is 20.5.
    utils::scale(m, down, cv::Size(20, 15), cv::INTER_LINEAR);
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c)
            ASSERT_NEAR(down.at<float>(r, c), (2 * r + 0.5f) * 40 + 2 * c + 0.5f, 1e-3);
}

TEST(StapleUtils, HogFeaturesOfAnOddSizedImage)
{
    cv::Mat image(41, 43, CV_8UC3);
    cv::randu(image, 0, 255);
    int hCells = 0, wCells = 0, channels = 0;
    // Partial cells are dropped: 41 / 4 and 43 / 4 both give 10. H stores one plane of 100 values
    // after another, so the loop below reads the 32nd plane, which holds only zeros.
    const auto H = utils::getHOGFeatures(image, 4, hCells, wCells, channels);
    EXPECT_EQ(hCells, 10);
    EXPECT_EQ(wCells, 10);
    EXPECT_EQ(channels, 32);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(H[31 * 100 + i], 0.0f);

    std::vector<cv::Mat> translation(27);
    utils::getFHOGTranslation(image, translation, 4, 27);
    ASSERT_EQ(translation[26].size(), cv::Size(10, 10));
    // Within a plane the cells run down the columns, while cv::Mat is indexed by row. Row 3,
    // column 7 of channel 5 is therefore at 5 * 100 + 7 * 10 + 3 = 573.
    EXPECT_EQ(translation[5].at<float>(3, 7), H[5 * 100 + 7 * 10 + 3]);
    cv::Mat scaleColumn;
    utils::getFHOGScale(image, scaleColumn, 4);
    // The scale features form one column of 31 * 100 values in the order of H, leaving out the
    // zero plane.
    ASSERT_EQ(scaleColumn.size(), cv::Size(1, 3100));
    EXPECT_EQ(scaleColumn.at<float>(3099, 0), H[3099]);
}

TEST(StapleUtils, ImagesUnderTwoByTwoGiveZeroFeatures)
{
    // At least one side of these sizes is under 2 pixels. The 171 x 1 image has 0 rows of 42
    // cells, so there are no features and the scale column has 0 rows.
    for (cv::Size size : {cv::Size(171, 1), cv::Size(1, 9), cv::Size(0, 0)}) {
        cv::Mat image(size, CV_8UC3, cv::Scalar(9, 200, 40));
        // Starting at -1 shows that the cell counts are written for these images too, even when
        // the answer is 0.
        int hCells = -1, wCells = -1, channels = 0;
        const auto H = utils::getHOGFeatures(image, 4, hCells, wCells, channels);
        EXPECT_EQ(hCells, size.height / 4);
        EXPECT_EQ(wCells, size.width / 4);
        for (int i = 0; i < hCells * wCells * channels; ++i)
            EXPECT_EQ(H[i], 0.0f);
        cv::Mat column;
        utils::getFHOGScale(image, column, 4);
        EXPECT_EQ(column.rows, hCells * wCells * 31);
    }
}

} // namespace

// The sizes, windows and labels the tracker derives from a first rectangle.
#include "staple_tracker/TrackerStaple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using ZEV::staple::TrackerParams;
using ZEV::staple::TrackerStaple;

// rect and frame are the inputs and the remaining sizes are the expected layout. The table fills
// them by position, so reordering the fields would silently change what is compared.
struct SetupCase {
    cv::Rect_<float> rect;
    cv::Size frame;
    cv::Size bg, fg, normBg, cf, normTarget, normDelta, pwp, scaleModel;
};

class StapleSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(StapleSetup, DerivesEverySizeExactly)
{
    const auto c = GetParam();
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
    // A result of 0 means the rectangle was accepted. The layout is read only after that, as a
    // refused tracker has no sizes worth comparing.
    ASSERT_EQ(tracker->initImpl(c.rect, c.frame), 0);
    const auto l = tracker->layout();
    EXPECT_EQ(l.bgArea, c.bg);
    EXPECT_EQ(l.fgArea, c.fg);
    EXPECT_EQ(l.normBgArea, c.normBg);
    EXPECT_EQ(l.cfResponseSize, c.cf);
    EXPECT_EQ(l.normTargetSize, c.normTarget);
    EXPECT_EQ(l.normDeltaArea, c.normDelta);
    EXPECT_EQ(l.normPwpSearchArea, c.pwp);
    EXPECT_EQ(l.scaleModelSize, c.scaleModel);
}

// In the first case the background is 30 + 25 = 55 by 20 + 25 = 45, each reduced by one to keep an
// even margin: 54 x 44. Multiplied by 3.0773 it becomes 166 x 135, and whole cells of 4 pixels
// give 41 x 33. The third case has an even response width, 178 / 4 = 44.
INSTANTIATE_TEST_SUITE_P(
    Targets, StapleSetup,
    ::testing::Values(SetupCase{{100, 100, 30, 20}, {640, 480}, {54, 44}, {26, 16}, {166, 135}, {41, 33}, {91, 60},
                                {75, 75}, {165, 134}, {27, 18}},
                      SetupCase{{10, 10, 64, 64}, {400, 400}, {128, 128}, {52, 52}, {150, 150}, {37, 37}, {75, 75},
                                {75, 75}, {149, 149}, {22, 22}},
                      SetupCase{{0, 0, 100, 50}, {320, 240}, {174, 124}, {86, 36}, {178, 127}, {44, 31}, {102, 51},
                                {77, 77}, {178, 127}, {32, 16}}));

// The tolerance grows with the expected value, so 0.1155 and 21.1 are held to the same number of
// digits.
void expectRelative(float actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1e-5 * std::fabs(expected)) << "expected " << expected;
}

TEST(StapleSetup, WorkedExampleFloats)
{
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
    ASSERT_EQ(tracker->initImpl({100, 100, 30, 20}, {640, 480}), 0);
    const auto l = tracker->layout();
    // This is sqrt(150 * 150 / (54 * 44)), the factor that brings the background to the area of a
    // 150 x 150 square.
    expectRelative(l.areaResizeFactor, 3.0772872);
    // This equals sqrt(91 * 60) / 64, with 91 x 60 being the normalised target size.
    expectRelative(l.outputSigma, 1.1545596);
    expectRelative(l.scaleModelShrink, 0.3062236);
    expectRelative(l.minScaleFactor, 0.1155000);
    expectRelative(l.maxScaleFactor, 21.106936);
    expectRelative(l.minScaleFactor, std::pow(1.02, -109));
    // The limits are whole powers of the 1.02 step. 1.02^154 is about 21.11, while one more step
    // would exceed 640 / 30 = 21.33, the widest this target can grow inside the frame.
    expectRelative(l.maxScaleFactor, std::pow(1.02, 154));
    const double factors[] = {1.0404, 1.02, 1, 0.98039216, 0.96116883};
    // The label follows exp(-1.6 k * k) for k steps from the middle: 0.2019 at one step and
    // 0.00166 at two.
    const double ys[] = {0.0016615571, 0.20189652, 1, 0.20189652, 0.0016615571};
    ASSERT_EQ(l.scaleFactors.size(), 5u);
    ASSERT_EQ(l.scaleLabel.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        expectRelative(l.scaleFactors[i], factors[i]);
        EXPECT_NEAR(l.scaleLabel[i], ys[i], 1e-5 * ys[i] + 1e-7);
    }
}

TEST(StapleSetup, GaussianLabelPeaksOnTheLastRowAndColumnForOddSizes)
{
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
    ASSERT_EQ(tracker->initImpl({100, 100, 30, 20}, {640, 480}), 0);
    const auto l = tracker->layout();
    ASSERT_EQ(l.label.size(), cv::Size(41, 33));
    cv::Point peak;
    double maxValue = 0;
    cv::minMaxLoc(l.label, nullptr, &maxValue, nullptr, &peak);
    EXPECT_EQ(peak, cv::Point(40, 32));
    EXPECT_NEAR(maxValue, 1.0, 1e-5);
    // One cell away the label is exp(-1 / (2 sigma^2)).
    const double sigma = 1.1545596;
    // Column 0 counts as one cell past column 40 because the label wraps around. The same holds
    // for rows in the next check, and both expect about 0.687.
    EXPECT_NEAR(l.label.at<float>(32, 0), std::exp(-0.5 / (sigma * sigma)), 1e-5);
    EXPECT_NEAR(l.label.at<float>(0, 40), std::exp(-0.5 / (sigma * sigma)), 1e-5);
}

TEST(StapleSetup, EvenWidthPutsTheLabelPeakTwoColumnsFromTheEnd)
{
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
    ASSERT_EQ(tracker->initImpl({0, 0, 100, 50}, {320, 240}), 0);
    cv::Point peak;
    cv::minMaxLoc(tracker->layout().label, nullptr, nullptr, nullptr, &peak);
    // The response is 44 x 31: the even width peaks at column 42 of 0 to 43, while the odd height
    // still peaks on its last row, 30.
    EXPECT_EQ(peak, cv::Point(42, 30));
}

TEST(StapleSetup, RefusesTargetsUnderOnePixelOrAsLargeAsTheFrame)
{
    // One bad side is enough. A side of 0.5 is too small, and a side equal to the frame's is
    // already too large.
    const cv::Rect_<float> refused[] = {{5, 5, 0.5f, 20}, {5, 5, 20, 0.5f}, {0, 0, 640, 20}, {0, 0, 20, 480}};
    for (const auto& r : refused) {
        auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
        EXPECT_EQ(tracker->initImpl(r, {640, 480}), 2) << r;
        cv::Rect_<float> out;
        const cv::Mat frame(480, 640, CV_8UC4, cv::Scalar::all(0));
        EXPECT_EQ(tracker->updateImpl(frame, out), 2) << "an uninitialised tracker refuses every frame";
    }
}

TEST(StapleSetup, BackgroundIsCappedBelowTheFrameThenKeptEvenAgainstTheTarget)
{
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
    ASSERT_EQ(tracker->initImpl({0, 0, 90, 40}, {120, 100}), 0);
    // round(65 + 90) = 155 capped at 119, then 119 - (119 - 90) % 2 = 118.
    EXPECT_EQ(tracker->layout().bgArea.width, 118);
    // round(65 + 40) = 105 capped at 99, then 99 - (99 - 40) % 2 = 98.
    EXPECT_EQ(tracker->layout().bgArea.height, 98);
}

TEST(StapleSetup, FourScalesTakeExponentsOneToMinusTwo)
{
    TrackerParams p;
    p.numScales = 4;
    auto tracker = std::make_unique<TrackerStaple>(p, true);
    ASSERT_EQ(tracker->initImpl({100, 100, 30, 20}, {640, 480}), 0);
    const auto l = tracker->layout();
    // Entry i is 1.02^(c - 1 - i). An even count has no middle, so it reaches one step further
    // down than up, whereas five scales run evenly from 2 to -2.
    ASSERT_EQ(l.scaleFactors.size(), 4u);
    // c = 2: exponents 1, 0, -1, -2.
    expectRelative(l.scaleFactors[0], 1.02);
    expectRelative(l.scaleFactors[1], 1.0);
    expectRelative(l.scaleFactors[2], 1.0 / 1.02);
    expectRelative(l.scaleFactors[3], 1.0 / (1.02 * 1.02));
}

} // namespace

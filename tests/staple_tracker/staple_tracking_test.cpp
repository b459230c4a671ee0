// Tracking truth on synthetic video: the object's drawn position against the
// reported rectangle, frame by frame, after the first update (which returns
// the initial box by design).
#include "SyntheticVideo.h"
#include "staple_tracker/TrackerStaple.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using ZEV::staple::TrackerParams;
using ZEV::staple::TrackerStaple;
using trackertest::SyntheticVideo;

// OpenCV's parallel loops run on TBB, which ThreadSanitizer cannot see into;
// the tracker's own threads are what these tests are about.
class SerialOpenCv : public ::testing::Environment {
public:
    void SetUp() override { cv::setNumThreads(0); }
};
const auto* const kSerial = ::testing::AddGlobalTestEnvironment(new SerialOpenCv);

cv::Point2f centreOf(const cv::Rect_<float>& r)
{
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

class StapleTracking : public ::testing::TestWithParam<bool> {};

TEST_P(StapleTracking, FollowsAnObjectOnACurvedPath)
{
    const SyntheticVideo video;
    const auto path = trackertest::curvedPath(150, 2.5);
    const cv::Size obj = video.objectSize();
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, GetParam());
    ASSERT_EQ(tracker->initImpl(cv::Rect_<float>(cv::Point2f(path[0]), cv::Size2f(obj)), {320, 240}), 0);

    std::vector<double> errors;
    for (std::size_t i = 0; i < path.size(); ++i) {
        cv::Rect_<float> rect;
        ASSERT_EQ(tracker->updateImpl(video.draw(path[i]), rect), 0) << "frame " << i;
        if (i == 0)
            continue;
        const cv::Point2f truth(path[i].x + obj.width * 0.5f, path[i].y + obj.height * 0.5f);
        errors.push_back(cv::norm(centreOf(rect) - truth));
    }
    std::sort(errors.begin(), errors.end());
    const double p95 = errors[static_cast<std::size_t>(0.95 * (errors.size() - 1))];
    EXPECT_LE(p95, 5.0);
    EXPECT_LE(errors.back(), 10.0);
}

TEST_P(StapleTracking, ReportsLossSoonAfterTheObjectLeavesAndStaysLost)
{
    const SyntheticVideo video;
    const cv::Size obj = video.objectSize();
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, GetParam());
    cv::Point at(200, 100);
    ASSERT_EQ(tracker->initImpl(cv::Rect_<float>(cv::Point2f(at), cv::Size2f(obj)), {320, 240}), 0);
    int firstOutside = -1, firstLost = -1;
    for (int i = 0; i < 80; ++i, at.x += 3) {
        if (firstOutside < 0 && at.x >= 320)
            firstOutside = i;
        cv::Rect_<float> rect;
        const int result = tracker->updateImpl(video.draw(at), rect);
        if (firstLost < 0 && result == 1)
            firstLost = i;
        if (firstLost >= 0)
            ASSERT_EQ(result, 1) << "frame " << i << ": lost stays lost";
        else
            ASSERT_EQ(result, 0) << "frame " << i;
    }
    ASSERT_GE(firstOutside, 0);
    ASSERT_GE(firstLost, 0) << "never reported lost";
    // Lost as soon as the box's centre leaves, which may come before the object is fully out.
    EXPECT_LE(firstLost, firstOutside + 3);
}

// With the puck tracker's five scales the outer two are windowed to zero and
// the search stays at the unit scale; 33 scales, as STAPLE was published,
// follow the size.
TEST_P(StapleTracking, FollowsAGrowingObjectsWidthWithThirtyThreeScales)
{
    const SyntheticVideo video;
    const cv::Size obj = video.objectSize();
    TrackerParams params;
    params.numScales = 33;
    auto tracker = std::make_unique<TrackerStaple>(params, GetParam());
    const cv::Point2f centre(160, 120);
    ASSERT_EQ(tracker->initImpl(cv::Rect_<float>(centre.x - obj.width / 2.0f, centre.y - obj.height / 2.0f,
                                                  obj.width, obj.height),
                                {320, 240}),
              0);
    cv::Rect_<float> rect;
    double scale = 1.0;
    for (int i = 0; i <= 30; ++i, scale *= 1.01) {
        const double w = obj.width * scale, h = obj.height * scale;
        const cv::Point topLeft(static_cast<int>(std::lround(centre.x - w / 2)),
                                static_cast<int>(std::lround(centre.y - h / 2)));
        ASSERT_EQ(tracker->updateImpl(video.draw(topLeft, scale), rect), 0) << "frame " << i;
    }
    const double trueWidth = obj.width * scale / 1.01;
    EXPECT_NEAR(rect.width, trueWidth, 0.15 * trueWidth);
}

INSTANTIATE_TEST_SUITE_P(Modes, StapleTracking, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Asynchronous" : "Synchronous"; });

// A target that does not move is reported where it is, frame after frame:
// the localisation reads zero displacement where the label put its peak, for
// odd and even filter response sizes alike.
TEST(StapleLocalisation, StationaryTargetDoesNotDrift)
{
    const cv::Size sizes[] = {{40, 30}, {44, 44}, {48, 36}, {56, 40}, {64, 48}};
    int evenResponses = 0;
    for (const cv::Size size : sizes) {
        const SyntheticVideo video({320, 240}, size);
        const cv::Point topLeft(130, 100);
        const cv::Rect_<float> initial {cv::Point2f(topLeft), cv::Size2f(size)};
        auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, false);
        ASSERT_EQ(tracker->initImpl(initial, {320, 240}), 0);
        evenResponses += tracker->layout().cfResponseSize.width % 2 == 0;
        double drift = 0;
        for (int frame = 0; frame < 20; ++frame) {
            cv::Rect_<float> rect;
            ASSERT_EQ(tracker->updateImpl(video.draw(topLeft), rect), 0) << size << " frame " << frame;
            drift = std::max(drift, cv::norm(centreOf(rect) - centreOf(initial)));
        }
        EXPECT_LT(drift, 0.5) << "object " << size << ", response " << tracker->layout().cfResponseSize;
    }
    EXPECT_GT(evenResponses, 0) << "the table must hold a target with an even response size";
}

TEST(StapleUpdate, FirstUpdateReturnsTheInitialRectangle)
{
    const SyntheticVideo video;
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
    const cv::Rect_<float> initial(100.5f, 80.25f, 40, 30);
    ASSERT_EQ(tracker->initImpl(initial, {320, 240}), 0);
    cv::Rect_<float> rect;
    ASSERT_EQ(tracker->updateImpl(video.draw({150, 40}), rect), 0);
    EXPECT_EQ(rect, initial);
}

TEST(StapleUpdate, RefusesFramesOfAnotherSizeOrChannelCount)
{
    const SyntheticVideo video;
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
    ASSERT_EQ(tracker->initImpl({100, 80, 40, 30}, {320, 240}), 0);
    cv::Rect_<float> rect(1, 2, 3, 4);
    cv::Mat bgr;
    cv::cvtColor(video.draw({100, 80}), bgr, cv::COLOR_BGRA2BGR);
    EXPECT_EQ(tracker->updateImpl(bgr, rect), 2);
    EXPECT_EQ(tracker->updateImpl(cv::Mat(240, 321, CV_8UC4, cv::Scalar::all(0)), rect), 2);
    EXPECT_EQ(tracker->updateImpl(cv::Mat(), rect), 2);
    EXPECT_EQ(rect, cv::Rect_<float>(1, 2, 3, 4));
    // Nothing changed: the first accepted frame still returns the initial box.
    EXPECT_EQ(tracker->updateImpl(video.draw({100, 80}), rect), 0);
    EXPECT_EQ(rect, cv::Rect_<float>(100, 80, 40, 30));
}

TEST(StapleUpdate, ThinTargetRunsCleanly)
{
    // 200 x 2 in 640 x 480: a scale patch of 171 x 1 pixels, thinner than a cell.
    cv::Mat bgra(480, 640, CV_8UC4);
    cv::randu(bgra, 0, 255);
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, true);
    ASSERT_EQ(tracker->initImpl({200, 240, 200, 2}, {640, 480}), 0);
    for (int i = 0; i < 11; ++i) {
        cv::Rect_<float> rect;
        const int result = tracker->updateImpl(bgra, rect);
        EXPECT_TRUE(result == 0 || result == 1) << result;
    }
}

} // namespace

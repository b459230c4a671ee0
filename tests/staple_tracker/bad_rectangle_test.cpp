// A first rectangle the tracker cannot work with is refused with status 2
// and nothing is derived from it (under UBSan a derived size would overflow).
#include "staple_tracker/TrackerStaple.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using ZEV::staple::TrackerParams;
using ZEV::staple::TrackerStaple;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHuge = 1e30f;

TEST(StapleBadRectangle, RefusedWithStatusTwo)
{
    const cv::Size frame(640, 480);
    const cv::Rect_<float> bad[] = {
        {100, 100, kNaN, 20},  {100, 100, 30, kNaN},  {kNaN, 100, 30, 20},   {100, kNaN, 30, 20},
        {100, 100, kInf, 20},  {100, 100, 30, kInf},  {100, 100, -kInf, 20}, {100, 100, 30, -kInf},
        {kInf, 100, 30, 20},   {100, -kInf, 30, 20},  {100, 100, kHuge, 20}, {100, 100, 30, kHuge},
        {100, 100, -kHuge, 20}, {100, 100, 0.5f, 20}, {100, 100, 640, 20},   {100, 100, 30, 480},
    };
    for (const auto& rect : bad) {
        SCOPED_TRACE(::testing::Message() << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height);
        auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, false);
        EXPECT_EQ(tracker->initImpl(rect, frame), 2);
    }
    // The same tracker still takes a good rectangle afterwards.
    auto tracker = std::make_unique<TrackerStaple>(TrackerParams{}, false);
    ASSERT_EQ(tracker->initImpl({100, 100, kNaN, 20}, frame), 2);
    EXPECT_EQ(tracker->initImpl({100, 100, 30, 20}, frame), 0);
    EXPECT_EQ(tracker->layout().bgArea, cv::Size(54, 44));
}

} // namespace

// The tracker camera's direction: steps up to 10 degrees are followed, the
// pole reflects the camera 5 degrees back and turns it about, the seam
// wraps by 354 degrees, and a third consecutive wrap or pole crossing loses
// the object.
#include "spatialiser/tracker/TrackerCameraOrientation.h"

#include <gtest/gtest.h>

namespace {

using ZEV::Aed;
using ZEV::TrackerCameraOrientation;

struct Step {
    Aed from;
    Aed step;
    int status;
    Aed to;
};

class OrientationSteps : public ::testing::TestWithParam<Step> {};

TEST_P(OrientationSteps, MovesTheCameraAsTheTableSays)
{
    auto const& c = GetParam();
    TrackerCameraOrientation orientation(c.from);
    auto const [status, direction] = orientation.getUpdatedCameraLookAt(c.step);
    EXPECT_EQ(status, c.status);
    EXPECT_NEAR(direction.azimuth, c.to.azimuth, 1e-4);
    EXPECT_NEAR(direction.elevation, c.to.elevation, 1e-4);
    auto const kept = orientation.getCameraLookAt();
    Aed const expectedKept = c.status == 4 ? c.from : c.to;
    EXPECT_NEAR(kept.azimuth, expectedKept.azimuth, 1e-4);
    EXPECT_NEAR(kept.elevation, expectedKept.elevation, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrientationSteps,
    ::testing::Values(Step { { 0, 0, 0 }, { 0, 0, 0 }, 2, { 0, 0, 0 } },          // at the centre: stays
                      Step { { 0, 0, 0 }, { 10, -10, 0 }, 2, { 10, -10, 0 } },     // exactly 10: accepted
                      Step { { 0, 0, 0 }, { 10.01f, 0, 0 }, 4, { 0, 0, 0 } },      // 10.01: lost
                      Step { { 5, 5, 0 }, { 0, -10.01f, 0 }, 4, { 0, 0, 0 } },
                      Step { { 30, 88, 0 }, { 0, 3, 0 }, 3, { -150, 84, 0 } },     // over the pole
                      Step { { -30, 88, 0 }, { 0, 1, 0 }, 3, { 150, 86, 0 } },     // 89 becomes 86
                      Step { { 10, -88, 0 }, { 0, -2, 0 }, 3, { -170, -85, 0 } },  // -90 becomes -85
                      Step { { 178, 0, 0 }, { 4, 0, 0 }, 2, { -172, 0, 0 } },      // seam: 354, not 360
                      Step { { -178, 0, 0 }, { -2, 0, 0 }, 2, { 174, 0, 0 } },     // -180 counts as across
                      Step { { 0, 0, 0 }, { -37.5f, 37.5f, 0 }, 4, { 0, 0, 0 } })); // a failed tracker's zero rectangle

TEST(TrackerCameraOrientation, ThirdWrapInARowLosesTheObject)
{
    TrackerCameraOrientation orientation({ 178, 0, 0 });
    EXPECT_EQ(orientation.getUpdatedCameraLookAt({ 4, 0, 0 }).first, 2);   // -172
    EXPECT_EQ(orientation.getUpdatedCameraLookAt({ -10, 0, 0 }).first, 2); // -182 -> 172
    EXPECT_EQ(orientation.getUpdatedCameraLookAt({ 10, 0, 0 }).first, 4);  // 182 -> -172, third wrap
    EXPECT_NEAR(orientation.getCameraLookAt().azimuth, -172.0f, 1e-4);

    TrackerCameraOrientation broken({ 178, 0, 0 });
    EXPECT_EQ(broken.getUpdatedCameraLookAt({ 4, 0, 0 }).first, 2);
    EXPECT_EQ(broken.getUpdatedCameraLookAt({ 1, 0, 0 }).first, 2); // no wrap: the count restarts
    EXPECT_EQ(broken.getUpdatedCameraLookAt({ -10, 0, 0 }).first, 2);
    EXPECT_EQ(broken.getUpdatedCameraLookAt({ 10, 0, 0 }).first, 2);
}

TEST(TrackerCameraOrientation, ThirdPoleCrossingInARowLosesTheObject)
{
    TrackerCameraOrientation orientation({ 0, 88, 0 });
    EXPECT_EQ(orientation.getUpdatedCameraLookAt({ 0, 3, 0 }).first, 3);  // 84
    EXPECT_EQ(orientation.getUpdatedCameraLookAt({ 0, 6, 0 }).first, 3);  // 90 -> 85
    EXPECT_EQ(orientation.getUpdatedCameraLookAt({ 0, 5, 0 }).first, 4);  // 90 again: third
}

} // namespace

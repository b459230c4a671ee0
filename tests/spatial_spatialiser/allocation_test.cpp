/*
 * Checks that a running third-order source with 62 reflections makes no operator new call on the
 * audio path. The counter is read after a warm-up and again after 1000 more blocks, each of which
 * repeats the full set of parameter calls before mixing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/AllocationCounter.h"
#include "spatialiser_helpers.h"

namespace {

using namespace ZEV;
using namespace SpatTest;
using namespace ZEVTest;

// One block as the spatialiser plug-in drives it: every parameter, then the
// mix; the room model hands in new points every third block.
void pluginBlock(SpatialiserImpl& s, int block, std::vector<ReflectionInfo> const& points, std::vector<float> const& in,
                 std::vector<float>& mix)
{
    // Time moves by 0.01 per block, so position and filter direction keep changing and the setters
    // get new values to work on.
    float const t = 0.01f * block;
    s.setSourceAttenuationMode(AttenMode::InverseDistance);
    s.setRolloffParams(1.0f, 100.0f, 1.0f, false);
    s.updatePosition(30.0f * std::sin(t), 10.0f, 3.0f + std::sin(0.3f * t));
    s.setReflectionOrder(3);
    s.setReflectionLeveldB(-3.0f);
    s.toggleReflections(true);
    s.toggleDoppler(true);
    s.setDopplerIntensity(0.5f);
    s.setSpread(0.2f);
    s.toggleDirectionalFilter(true);
    s.setDirectionalFilterParams(20.0f * t, 5.0f, 0.8f, 120.0f);
    if (block % 3 == 0)
        s.setImagePoints(points.data(), 62, 0.9f);
    s.processAndSum(in.data(), mix.data(), 512);
}

TEST(SpatialiserAllocation, SteadyStateAllocatesNothing)
{
    long const start = allocationsOnThisThread();
    auto s = makeSource(512, PannerType::Ambisonic, AmbisonicsFormat::AmbiX3rd, PannerType::Ambisonic,
                        AmbisonicsFormat::AmbiX3rd);
    ASSERT_GT(allocationsOnThisThread(), start); // the counter sees construction
    std::vector<ReflectionInfo> points;
    for (int i = 0; i < 62; ++i)
        points.push_back(reflectionAt(3.0f * std::sin(float(i)), 1.0f + 0.1f * i, 4.0f * std::cos(float(i)), 0.5f));
    std::vector<float> in(512), mix(512 * 16);
    for (int i = 0; i < 512; ++i)
        in[i] = std::sin(0.05f * i);

    // Block 0 is a multiple of three, so image points are in place from the first block. First-use
    // allocations may happen during these 20 blocks.
    for (int b = 0; b < 20; ++b)
        pluginBlock(*s, b, points, in, mix);
    long const before = allocationsOnThisThread();
    for (int b = 20; b < 1020; ++b)
        pluginBlock(*s, b, points, in, mix);
    // The measured blocks 20 to 1019 include 333 updates of the image points.
    EXPECT_EQ(allocationsOnThisThread() - before, 0);
    // Guards against a pass for the wrong reason: the reflections must be in use and the mix must
    // hold sound.
    EXPECT_EQ(s->earlyReflections->numReflections, 62);
    EXPECT_GT(std::fabs(mix[5]), 0.0f);
}

} // namespace

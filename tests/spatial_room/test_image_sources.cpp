#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_ImageSourceSearch.h"
#include "engine/spatial/Zv_Room.h"

using namespace ZEV;

namespace {

ZvVector const kHalf { 2.0f, 1.5f, 2.5f }; // the 4 x 3 x 5 room around the origin

float component(ZvVector v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
void setComponent(ZvVector& v, int axis, float value) { (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value; }

// An image of the mirror lattice of a box room, computed independently of
// the search: index n on an axis puts the image at n * L + (-1)^n * s.
struct LatticeImage {
    int index[3];
    ZvVector position;
    int order;
    int hits[3][2]; // reflections off the [axis][negative, positive] wall
};

std::vector<LatticeImage> mirrorLattice(ZvVector source, int maxOrder)
{
    std::vector<LatticeImage> images;
    for (int i = -maxOrder; i <= maxOrder; ++i)
        for (int j = -maxOrder; j <= maxOrder; ++j)
            for (int k = -maxOrder; k <= maxOrder; ++k) {
                int const order = std::abs(i) + std::abs(j) + std::abs(k);
                if (order < 1 || order > maxOrder)
                    continue;
                LatticeImage image { { i, j, k }, {}, order, {} };
                for (int axis = 0; axis < 3; ++axis) {
                    int const n = image.index[axis];
                    float const length = 2.0f * component(kHalf, axis);
                    float const s = component(source, axis);
                    setComponent(image.position, axis, float(n) * length + (n % 2 == 0 ? s : -s));
                    int const many = (std::abs(n) + 1) / 2, few = std::abs(n) / 2;
                    image.hits[axis][1] = n > 0 ? many : few;
                    image.hits[axis][0] = n > 0 ? few : many;
                }
                images.push_back(image);
            }
    return images;
}

struct WallLevels {
    float reflection[3][2];
    float hf[3][2];
};

// A 4 x 3 x 5 shoebox whose six walls all have different levels.
struct Shoebox : ::testing::Test {
    Shoebox()
    {
        room.updateRoomObjectGeometry({ 0, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 }, { 4, 3, 5 });
        walls = room.getRoomSurfacePointers();
        float const reflection[6] = { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.95f };
        float const hf[6] = { 0.3f, 0.45f, 0.6f, 0.75f, 0.85f, 0.99f };
        for (int w = 0; w < 6; ++w) {
            ZvSurfaceProperties p;
            p.reflectionLevel = reflection[w];
            p.hfCutLevel = hf[w];
            walls[w]->setSurfaceProperties(p);
            // Which side of the box this wall is on, from its outward normal.
            ZvVector const n = walls[w]->getSurfaceForward();
            int axis = 0;
            for (int a = 1; a < 3; ++a)
                if (std::fabs(component(n, a)) > std::fabs(component(n, axis)))
                    axis = a;
            int const side = component(n, axis) > 0.0f ? 1 : 0;
            levels.reflection[axis][side] = reflection[w];
            levels.hf[axis][side] = hf[w];
        }
    }

    std::vector<ReflectionInfo> search(ZvVector source, ZvVector listener, int order, int maxReflections = 70,
                                       float level = 1.0f, float hfLevel = 1.0f)
    {
        hoers.processHOERs(source, order, maxReflections, level, hfLevel, listener, walls, 6);
        int count = -1;
        ReflectionInfo* r = hoers.getReflections(&count);
        return std::vector<ReflectionInfo>(r, r + count);
    }

    // Every lattice image up to the order found exactly once, with its order,
    // its levels and the point where its path first meets a wall.
    void expectLattice(ZvVector source, ZvVector listener, int order)
    {
        std::vector<ReflectionInfo> const found = search(source, listener, order);
        std::vector<LatticeImage> const lattice = mirrorLattice(source, order);
        ASSERT_EQ(found.size(), lattice.size());
        for (LatticeImage const& image : lattice) {
            SCOPED_TRACE(testing::Message() << "image " << image.index[0] << "," << image.index[1] << ","
                                            << image.index[2]);
            int matches = 0;
            ReflectionInfo const* match = nullptr;
            for (ReflectionInfo const& r : found)
                if (length(r.imagePosition - image.position) <= 1e-3f) {
                    ++matches;
                    match = &r;
                }
            ASSERT_EQ(matches, 1);
            EXPECT_EQ(match->order, image.order);
            double level = 1.0, hf = 1.0;
            for (int axis = 0; axis < 3; ++axis)
                for (int side = 0; side < 2; ++side) {
                    level *= std::pow(levels.reflection[axis][side], image.hits[axis][side]);
                    hf *= std::pow(levels.hf[axis][side], image.hits[axis][side]);
                }
            EXPECT_NEAR(match->reflectionLevel, level, 1e-5 * level);
            EXPECT_NEAR(match->hfCutLevel, hf, 1e-5 * hf);

            // Unfolded, the path runs straight from the image to the listener;
            // folded back, the sound leaves the source along that direction with
            // the axes flipped that were mirrored an odd number of times.
            ZvVector leaving = listener - image.position;
            for (int axis = 0; axis < 3; ++axis)
                if (image.index[axis] % 2 != 0)
                    setComponent(leaving, axis, -component(leaving, axis));
            float t = 1e30f;
            for (int axis = 0; axis < 3; ++axis) {
                float const v = component(leaving, axis);
                if (v != 0.0f)
                    t = std::min(t, ((v > 0.0f ? 1.0f : -1.0f) * component(kHalf, axis) - component(source, axis)) / v);
            }
            ZvVector const firstWallPoint = source + leaving * t;
            ZvVector const reported = source + match->sourceToReflectionPoint;
            EXPECT_LT(length(reported - firstWallPoint), 3e-3f);
        }
    }

    Room room;
    Surface** walls = nullptr;
    WallLevels levels {};
    Hoers hoers;
};

ZvVector randomPointInside(std::mt19937& rng, float margin)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    return { u(rng) * (kHalf.x - margin), u(rng) * (kHalf.y - margin), u(rng) * (kHalf.z - margin) };
}

} // namespace

TEST_F(Shoebox, FindsTheMirrorLatticeForGenericPlacements)
{
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 60; ++trial) {
        ZvVector const source = randomPointInside(rng, 0.2f);
        ZvVector const listener = randomPointInside(rng, 0.2f);
        SCOPED_TRACE(testing::Message() << "source " << source.x << "," << source.y << "," << source.z
                                        << " listener " << listener.x << "," << listener.y << "," << listener.z);
        for (int order = 1; order <= 3; ++order)
            expectLattice(source, listener, order);
    }
}

TEST_F(Shoebox, CountsAreSixTwentyFourAndSixtyTwo)
{
    ZvVector const source { 0.7f, -0.4f, 1.1f }, listener { -0.3f, 0.2f, -0.9f };
    EXPECT_EQ(search(source, listener, 1).size(), 6u);
    EXPECT_EQ(search(source, listener, 2).size(), 24u);
    EXPECT_EQ(search(source, listener, 3).size(), 62u);
    EXPECT_EQ(search(source, listener, 0).size(), 6u); // as order 1
    EXPECT_EQ(search(source, listener, 5).size(), 62u); // as order 3
}

TEST_F(Shoebox, PathsThroughAWallEdgeAreStoredOnce)
{
    // The second-order path to the image across x = 2 and z = 2.5 passes
    // exactly through that edge, at (2, 0.2, 2.5), so both orders of the two
    // walls pass the back-trace.
    ZvVector const listener { 0, 0, 0 };
    ZvVector const sources[] = { { 1, 0.3f, 1.25f }, { 1, 0.3f, 1.2501f }, { 1.00005f, 0.3f, 1.25f } };
    for (ZvVector const& source : sources)
        for (int order = 1; order <= 3; ++order)
            expectLattice(source, listener, order);
    // Source and listener at one point: every two-wall path runs through an edge.
    for (int order = 1; order <= 3; ++order)
        expectLattice({ 0.4f, -0.2f, 0.6f }, { 0.4f, -0.2f, 0.6f }, order);
}

TEST_F(Shoebox, LevelsAreSurfaceProductsWhateverTheSeeds)
{
    ZvVector const source { 0.7f, -0.4f, 1.1f }, listener { -0.3f, 0.2f, -0.9f };
    std::vector<ReflectionInfo> const plain = search(source, listener, 3);
    std::vector<ReflectionInfo> const seeded = search(source, listener, 3, 70, 0.5f, 0.25f);
    ASSERT_EQ(plain.size(), seeded.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(seeded[i].reflectionLevel, plain[i].reflectionLevel, 1e-6f);
        EXPECT_NEAR(seeded[i].hfCutLevel, plain[i].hfCutLevel, 1e-6f);
    }
    // Seeds below 0.0001 give nothing.
    EXPECT_TRUE(search(source, listener, 3, 70, 0.00005f, 1.0f).empty());
    EXPECT_TRUE(search(source, listener, 3, 70, 1.0f, 0.00005f).empty());
    EXPECT_TRUE(search(source, listener, 3, 70, -0.00005f, 1.0f).empty());
}

TEST_F(Shoebox, QuietPathsArePruned)
{
    for (int w = 0; w < 6; ++w) {
        ZvSurfaceProperties p;
        p.reflectionLevel = 0.04f; // third order: 6.4e-5, below 0.0001
        walls[w]->setSurfaceProperties(p);
    }
    std::vector<ReflectionInfo> const found = search({ 0.7f, -0.4f, 1.1f }, { -0.3f, 0.2f, -0.9f }, 3);
    EXPECT_EQ(found.size(), 24u);
    for (ReflectionInfo const& r : found)
        EXPECT_LE(r.order, 2);
}

TEST_F(Shoebox, ReflectionLimitKeepsTheFirstPathsInSearchOrder)
{
    ZvVector const source { 0.7f, -0.4f, 1.1f }, listener { -0.3f, 0.2f, -0.9f };
    std::vector<ReflectionInfo> const all = search(source, listener, 3);
    ASSERT_EQ(all.size(), 62u);
    for (int limit : { 2, 30 }) {
        std::vector<ReflectionInfo> const first = search(source, listener, 3, limit);
        ASSERT_EQ(first.size(), std::size_t(limit));
        for (int i = 0; i < limit; ++i) {
            EXPECT_EQ(length(first[i].imagePosition - all[i].imagePosition), 0.0f);
            EXPECT_EQ(first[i].reflectionLevel, all[i].reflectionLevel);
        }
    }
    // A negative or zero limit stores nothing; a large one is capped at 70.
    EXPECT_TRUE(search(source, listener, 3, -5).empty());
    EXPECT_TRUE(search(source, listener, 3, 0).empty());
    EXPECT_EQ(search(source, listener, 3, 1000).size(), 62u);
}

TEST_F(Shoebox, NothingBeyondTheLongestPathOrWithoutSurfaces)
{
    EXPECT_TRUE(search({ 0, 0, 200 }, { 0, 0, 0 }, 3).empty());
    hoers.processHOERs({ 0.5f, 0, 0 }, 3, 70, 1.0f, 1.0f, { 0, 0, 0 }, walls, 0);
    int count = -1;
    hoers.getReflections(&count);
    EXPECT_EQ(count, 0);
}

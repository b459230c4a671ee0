/*
 * Checks the plane, line, polygon, matrix and QR helpers on small inputs whose answers can be
 * worked out by hand. Where an answer is unique the tests compare it directly. Where it is not, or
 * where the input is tilted or random, they put the result back into the equation it must satisfy,
 * such as a plane equation or Q times R. For most rejected inputs, outputs are filled beforehand
 * with a marker value and must still hold it afterwards. The tests share no mutable state, so
 * their order does not matter.
 */
#include "RoomTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_Geometry.h"

using namespace ZEV;
using namespace ZEV::GeometryUtils;

namespace {

using RoomTest::expectNear;

// Differs from the intersection points expected below, so an output still equal to it was not
// written. Those comparisons use tolerance 0, since even a tiny write counts.
ZvVector const kSentinel { 7.0f, 7.0f, 7.0f };

} // namespace

TEST(LineAndPlane, ParallelLineIsRejectedByEveryVariantAndLeavesOutAlone)
{
    // The line is almost but not exactly parallel: dir · normal is 1e-9, which would put the hit
    // at mu = 1e9. Rejection therefore needs a threshold, not a comparison with zero.
    ZvVector const p { 0, 0, 0 }, dir { 1, 1e-9f, 0 }, planePoint { 0, 1, 0 }, normal { 0, 1, 0 };
    ZvVector out = kSentinel;
    float mu = 42.0f;
    EXPECT_FALSE(findLineAndPlaneIntersectCoord_directional(p, dir, planePoint, normal, &out));
    EXPECT_FALSE(findLineAndPlaneIntersectCoord_segment(p, dir, planePoint, normal, &out));
    EXPECT_FALSE(findLineAndPlaneIntersectCoord_nonDirectional(p, dir, planePoint, normal, &out));
    EXPECT_FALSE(findLineAndPlaneIntersectCoord_getMu(p, dir, planePoint, normal, &out, &mu));
    expectNear(out, kSentinel, 0.0f);
    EXPECT_EQ(mu, 42.0f);
}

TEST(LineAndPlane, AcceptedRangeOfEachVariant)
{
    // Plane z = 2, line from (1, 1, 0) along (0, 0, dz): mu = 2 / dz.
    ZvVector const planePoint { 5, -3, 2 }, normal { 0, 0, 1 }, p { 1, 1, 0 };
    // ray is the answer expected from the directional variant (mu >= 0), segment the one from the
    // segment variant (0 <= mu <= 1).
    struct Case {
        float dz;
        bool ray, segment;
    };
    Case const cases[] = {
        { 2.0f, true, true },   // mu = 1, segment end included
        { 4.0f, true, true },   // mu = 0.5
        { 1.0f, true, false },  // mu = 2, beyond the segment
        { -2.0f, false, false } // mu = -1, behind the line point
    };
    for (Case const& c : cases) {
        ZvVector const dir { 0, 0, c.dz };
        ZvVector out = kSentinel;
        EXPECT_EQ(findLineAndPlaneIntersectCoord_directional(p, dir, planePoint, normal, &out), c.ray) << c.dz;
        EXPECT_EQ(findLineAndPlaneIntersectCoord_segment(p, dir, planePoint, normal, &out), c.segment) << c.dz;
        ZvVector any = kSentinel;
        float mu = 0.0f;
        // The other two variants accept any mu, even the -1 of the last case, and dz cancels out:
        // each case hits (1, 1, 2).
        EXPECT_TRUE(findLineAndPlaneIntersectCoord_nonDirectional(p, dir, planePoint, normal, &any));
        expectNear(any, { 1, 1, 2 });
        EXPECT_TRUE(findLineAndPlaneIntersectCoord_getMu(p, dir, planePoint, normal, &any, &mu));
        EXPECT_FLOAT_EQ(mu, 2.0f / c.dz);
    }
    // mu = 0: the line point lies in the plane.
    ZvVector out = kSentinel;
    // Here the lower limit is inclusive for both variants, and the hit is the line point itself.
    EXPECT_TRUE(findLineAndPlaneIntersectCoord_directional({ 0, 0, 2 }, { 0, 1, 1 }, planePoint, normal, &out));
    EXPECT_TRUE(findLineAndPlaneIntersectCoord_segment({ 0, 0, 2 }, { 0, 1, 1 }, planePoint, normal, &out));
    expectNear(out, { 0, 0, 2 }, 0.0f);
}

TEST(Planes, TwoPlanesMeetOnALineInBoth)
{
    ZvVector const p1 { 0, 1, 0 }, n1 { 0, 1, 0 }, p2 { 3, 0, 0 }, n2 { 1, 0, 1 };
    ZvVector point = kSentinel, direction = kSentinel;
    ASSERT_TRUE(intersectionOfTwoPlanes(p1, n1, p2, n2, &point, &direction));
    // Any point on the common line is a valid answer, so the test checks the distance to both
    // planes instead of fixed coordinates.
    EXPECT_NEAR(dot(point - p1, n1), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(point - p2, n2), 0.0f, 1e-5f);
    // The direction is the plain cross product, here (1, 0, -1), and is not scaled to unit length.
    expectNear(direction, cross(n1, n2));

    // Parallel planes treat the two outputs differently: the direction is overwritten with the
    // zero cross product, while the point is left alone.
    ZvVector parallelDir = kSentinel;
    point = kSentinel;
    EXPECT_FALSE(intersectionOfTwoPlanes(p1, n1, { 0, 5, 0 }, { 0, 2, 0 }, &point, &parallelDir));
    expectNear(parallelDir, { 0, 0, 0 }, 0.0f);
    expectNear(point, kSentinel, 0.0f);
}

TEST(Planes, ThreePlanesMeetInOnePoint)
{
    ZvVector out = kSentinel;
    ASSERT_TRUE(intersectionOfThreePlanes({ 1, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 0, 1, 0 }, { 0, 0, 3 },
                                          { 0, 0, 1 }, &out));
    expectNear(out, { 1, 2, 3 });

    // Tilted planes: the point must satisfy all three plane equations.
    ZvVector const p1 { 1, 2, 0 }, n1 { 1, 1, 0 }, p2 { 0, -1, 4 }, n2 { 0, 1, 2 }, p3 { 2, 2, 2 }, n3 { 1, 0, -1 };
    // The equations are x + y = 3, y + 2z = 7 and x - z = 0, which meet at (4, -1, 4).
    ASSERT_TRUE(intersectionOfThreePlanes(p1, n1, p2, n2, p3, n3, &out));
    EXPECT_NEAR(dot(out - p1, n1), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(out - p2, n2), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(out - p3, n3), 0.0f, 1e-4f);

    // Third plane parallel to the common line of the first two.
    out = kSentinel;
    // The first two planes share the line x = 1, y = 2, where x + y is 3; the third plane needs x
    // + y = 0, so they never meet.
    EXPECT_FALSE(intersectionOfThreePlanes({ 1, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 0, 1, 0 }, { 0, 0, 3 },
                                           { 1, 1, 0 }, &out));
    expectNear(out, kSentinel, 0.0f);
}

TEST(Planar2D, FootOfPerpendicular)
{
    float x = 9, y = 9;
    // The middle pair is the point dropped onto the line through the first and last pairs: (1, 3)
    // onto the x axis gives (1, 0).
    ASSERT_TRUE(baseOf2Dtriangle(0, 0, 1, 3, 4, 0, &x, &y));
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    ASSERT_TRUE(baseOf2Dtriangle(0, 0, 2, 0, 2, 2, &x, &y)); // onto y = x
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    x = y = 9;
    // First and last points coincide, so there is no line to drop onto.
    EXPECT_FALSE(baseOf2Dtriangle(1, 1, 3, 5, 1, 1, &x, &y));
    EXPECT_EQ(x, 9.0f);
}

TEST(Planar2D, OriginInsidePolygon)
{
    float const square[] = { -1, -1, 1, -1, 1, 1, -1, 1 };
    float const shifted[] = { 1, -1, 3, -1, 3, 1, 1, 1 };
    float const diamond[] = { 0, -1, 1, 0, 0, 1, -1, 0 };
    float const triangle[] = { -1, -1, 2, -1, 0.5f, 3 };
    // Straddles the y axis but lies wholly below the origin, so spanning x = 0 alone is not
    // enough.
    float const triangleBelow[] = { -1, -3, 2, -3, 0.5f, -1 };
    EXPECT_TRUE(checkIsOriginInside2DShape(square, 4));
    EXPECT_FALSE(checkIsOriginInside2DShape(shifted, 4));
    EXPECT_FALSE(checkIsOriginInside2DShape(diamond, 4)); // every edge ends on the y axis
    EXPECT_TRUE(checkIsOriginInside2DShape(triangle, 3));
    EXPECT_FALSE(checkIsOriginInside2DShape(triangleBelow, 3));
    EXPECT_FALSE(checkIsOriginInside2DShape(square, 0));
}

TEST(Planar2D, ZAxisThroughTriangle)
{
    // Plane z = 1 + 0.5x - 0.25y over a triangle around the origin.
    auto height = [](float x, float y) { return 1.0f + 0.5f * x - 0.25f * y; };
    // Packed as x, y, z per corner, with heights 0.75, 2.25 and 0.5. The origin weighs them 4/9,
    // 2/9 and 3/9, which gives z = 1.
    float const tri[] = { -1, -1, height(-1, -1), 2, -1, height(2, -1), 0, 2, height(0, 2) };
    float z = 0;
    ASSERT_TRUE(isZAxisInside3DTriangle(tri, &z));
    EXPECT_NEAR(z, 1.0f, 1e-6f);

    // An edge through the origin counts as pierced.
    float const edge[] = { -1, 0, 3, 1, 0, 5, 0, 2, 9 };
    ASSERT_TRUE(isZAxisInside3DTriangle(edge, &z));
    EXPECT_NEAR(z, 4.0f, 1e-6f);

    float const away[] = { 1, 1, 0, 2, 1, 0, 1, 2, 0 };
    z = -7;
    EXPECT_FALSE(isZAxisInside3DTriangle(away, &z));
    EXPECT_EQ(z, -7.0f);
}

TEST(Matrices, InverseAndTranspose)
{
    float out[4];
    // The determinant is 1 · 4 - 2 · 2 = 0. Instead of dividing by it, the function returns this
    // fixed pattern of ±100.
    float const singular[] = { 1, 2, 2, 4 };
    calculate2x2inverse(singular, out);
    EXPECT_EQ(out[0], 100.0f);
    EXPECT_EQ(out[1], -100.0f);
    EXPECT_EQ(out[2], -100.0f);
    EXPECT_EQ(out[3], 100.0f);

    float const m[] = { 3, 1, -2, 5 };
    calculate2x2inverse(m, out);
    // Multiplies m by its inverse, both stored row by row, and expects the identity; the
    // determinant is 17.
    EXPECT_NEAR(m[0] * out[0] + m[1] * out[2], 1.0f, 1e-6f);
    EXPECT_NEAR(m[0] * out[1] + m[1] * out[3], 0.0f, 1e-6f);
    EXPECT_NEAR(m[2] * out[0] + m[3] * out[2], 0.0f, 1e-6f);
    EXPECT_NEAR(m[2] * out[1] + m[3] * out[3], 1.0f, 1e-6f);

    float t[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    transpose3x3(t);
    float const expected[] = { 0, 3, 6, 1, 4, 7, 2, 5, 8 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t[i], expected[i]);
}

TEST(Points, MirrorImageAndClosestBoxPoint)
{
    expectNear(reflectCoordOverPlane({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 2 }), { 0, 0, 4 });

    // Tilted plane: the midpoint lies in the plane and the offset is along the normal.
    float const s = 1.0f / std::sqrt(3.0f);
    // p lies 0.5 / sqrt(3) from the plane, so its image is p minus 1/3 on each axis.
    ZvVector const n { s, s, s }, planePoint { 1, -2, 0.5f }, p { 3, 1, -4 };
    ZvVector const image = reflectCoordOverPlane(p, n, planePoint);
    EXPECT_NEAR(dot((p + image) * 0.5f - planePoint, n), 0.0f, 1e-5f);
    EXPECT_NEAR(length(cross(image - p, n)), 0.0f, 1e-5f);
    expectNear(reflectCoordOverPlane(image, n, planePoint), p, 1e-5f);

    // The second argument holds half extents around the origin. Each axis is clamped on its own,
    // so a point already inside comes back unchanged rather than moved to the surface.
    expectNear(findClosestPointOnCuboidToCoordinate({ 3, 0.5f, -7 }, { 1, 1, 1 }), { 1, 0.5f, -1 }, 0.0f);
    expectNear(findClosestPointOnCuboidToCoordinate({ 0.2f, -0.3f, 0.9f }, { 1, 1, 1 }), { 0.2f, -0.3f, 0.9f }, 0.0f);
    expectNear(findClosestPointOnCuboidToCoordinate({ -1, 1, 0 }, { 1, 1, 1 }), { -1, 1, 0 }, 0.0f);
}

TEST(Polygon, RingIsLinkedWithEdges)
{
    PolygonVertex ring[3];
    ring[0].position = { 0, 0, 0 };
    ring[1].position = { 2, 0, 0 };
    ring[2].position = { 0, 3, 0 };
    setVerticesInPolygon(ring, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ring[i].next, &ring[(i + 1) % 3]);
        EXPECT_EQ(ring[i].previous, &ring[(i + 2) % 3]);
        // The edge runs from a vertex to its successor; the last one wraps around to ring[0],
        // giving (0, -3, 0).
        expectNear(ring[i].edge, ring[(i + 1) % 3].position - ring[i].position, 0.0f);
    }
    setVerticesInPolygon(ring, 0); // does nothing
}

namespace {

// Checks the thin factorisation of a row-major m x n matrix: q is m x n and r is n x n. The -9
// fill exposes entries that process() leaves unwritten.
void checkQr(int m, int n, std::vector<float> const& a)
{
    QRDecomposition qr(m, n);
    std::vector<float> q(m * n, -9.0f), r(n * n, -9.0f);
    qr.process(a.data(), q.data(), r.data());
    for (int row = 0; row < m; ++row)
        for (int c = 0; c < n; ++c) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                s += double(q[row * n + k]) * r[k * n + c];
            EXPECT_NEAR(s, a[row * n + c], 1e-4) << m << "x" << n << " at " << row << "," << c;
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < m; ++k)
                s += double(q[k * n + i]) * q[k * n + j];
            // Also holds for rank-deficient input, so a zero column of a must still yield a unit
            // column in q.
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5) << m << "x" << n << " QtQ " << i << "," << j;
            if (j < i) {
                // Exactly zero, not merely small: entries below the diagonal must be cleared.
                EXPECT_EQ(r[i * n + j], 0.0f);
            }
        }
}

} // namespace

TEST(QRDecomposition, FactorsIntoOrthonormalColumnsAndUpperTriangle)
{
    // The fixed seed repeats the same matrices on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    int const shapes[][2] = { { 1, 1 }, { 3, 3 }, { 4, 3 }, { 5, 2 }, { 6, 3 }, { 9, 4 }, { 8, 8 } };
    for (auto const& shape : shapes) {
        std::vector<float> a(shape[0] * shape[1]);
        for (float& x : a)
            x = dist(rng);
        checkQr(shape[0], shape[1], a);
    }
    // Rank-deficient input: a zero column and a repeated column.
    checkQr(4, 3, { 1, 0, 1, 2, 0, 2, -1, 0, -1, 3, 0, 3 });
    // Already triangular with a negative diagonal.
    checkQr(3, 3, { -2, 1, 4, 0, 3, -1, 0, 0, -5 });
}

TEST(QRDecomposition, RejectsMoreColumnsThanRows)
{
    // The constructor itself throws, before any matrix is passed in; zero columns are refused as
    // well.
    EXPECT_THROW(QRDecomposition(2, 3), std::invalid_argument);
    EXPECT_THROW(QRDecomposition(3, 0), std::invalid_argument);
}

/*
 * Checks the geometry of a single Surface: setSurfaceGeometry takes centre, forward, up and
 * extents and derives corners, face centres and normals, which the queries then read. There are
 * eight face slots: 0 to 5 are the sides of a box, 6 and 7 the front and back of a flat surface,
 * used when one extent is below 0.1. A call rewrites only the slots of the shape it yields, so
 * faces of an earlier shape stay readable and the order of calls matters. The last tests cover
 * rotations into the surface's and its parent's frame and the bounded list of grid cells.
 */
#include "RoomTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_Surface.h"

using namespace ZEV;

namespace {

using RoomTest::expectNear;

void corners(Surface& s, int face, ZvVector out[4]) { s.getFaceCorners(s.getFaceByIndex(face), out); }

} // namespace

TEST(Surface, DefaultsAfterConstruction)
{
    Surface s;
    EXPECT_EQ(s.getSurfaceReflectionLevel(), 1.0f);
    EXPECT_EQ(s.getSurfaceHfCutLevel(), 1.0f);
    EXPECT_FLOAT_EQ(s.getSurfaceOcclusionLevel(), 0.3f);
    EXPECT_EQ(s.getUniqueSurfaceId(), -1);
    EXPECT_TRUE(s.getIsEnabled());
    EXPECT_FALSE(s.getIsFoundForProcessing());
    // Before any geometry, box face 0 has a unit normal and flat face 6 a zero one. A later test
    // uses that zero to show that the flat faces were never set.
    expectNear(s.getFaceByIndex(0)->normal, { 1, 0, 0 }, 0.0f);
    expectNear(s.getFaceByIndex(6)->normal, { 0, 0, 0 }, 0.0f);
    // Indices outside 0 to 7 give null.
    EXPECT_EQ(s.getFaceByIndex(8), nullptr);
    EXPECT_EQ(s.getFaceByIndex(-1), nullptr);
}

TEST(Surface, BoxCornersAndFaces)
{
    Surface s;
    // Extents are width along right, height along up and depth along forward, with right =
    // cross(up, forward). Halved, they put the corners at +-1, +-2 and +-3.
    s.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 4, 6 });
    ZvVector c[4];
    corners(s, 0, c);
    expectNear(c[0], { -1, 2, 3 }, 0.0f); // box corner 0
    corners(s, 3, c);
    expectNear(c[3], { 1, -2, -3 }, 0.0f); // box corner 6
    expectNear(s.getFaceByIndex(3)->normal, { 1, 0, 0 }); // right
    expectNear(s.getFaceByIndex(2)->centre, { 0, 0, 3 });
    expectNear(s.getFaceByIndex(2)->normal, { 0, 0, 1 });
    expectNear(s.getFaceByIndex(5)->centre, { 0, -2, 0 });
    expectNear(s.getFaceByIndex(5)->normal, { 0, -1, 0 });

    ZvVector lo, hi;
    s.getMinMaxCoordValues(lo, hi);
    expectNear(lo, { -1, -2, -3 }, 0.0f);
    expectNear(hi, { 1, 2, 3 }, 0.0f);

    // A negative extent behaves as its absolute value.
    Surface n;
    n.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { -2, 4, 6 });
    expectNear(n.getSurfaceScale(), { 2, 4, 6 }, 0.0f);
    n.getMinMaxCoordValues(lo, hi);
    expectNear(lo, { -1, -2, -3 }, 0.0f);
}

TEST(Surface, TurnedBoxFacesRunCounterClockwiseAroundTheirCentres)
{
    float const r = 1.0f / std::sqrt(2.0f);
    Surface s;
    // Turned by 45 degrees about y, so that only top and bottom still line up with a world axis.
    s.setSurfaceGeometry({ 1, -2, 0.5f }, { r, 0, r }, { 0, 1, 0 }, { 1, 2, 3 });
    for (int f = 0; f < 6; ++f) {
        ZvFace const* face = s.getFaceByIndex(f);
        ZvVector c[4];
        s.getFaceCorners(face, c);
        // The cross product of two successive edges points along the outward normal only if the
        // corners run counter-clockwise seen from outside. The positive dot product proves the
        // sign, the vanishing cross product that both are parallel.
        ZvVector const turn = cross(c[1] - c[0], c[2] - c[1]);
        EXPECT_GT(dot(turn, face->normal), 0.0f) << f;
        EXPECT_NEAR(length(cross(turn, face->normal)), 0.0f, 1e-5f) << f;
        expectNear((c[0] + c[1] + c[2] + c[3]) * 0.25f, face->centre, 1e-5f);
        EXPECT_NEAR(length(face->normal), 1.0f, 1e-6f);
        // The face centre lies half an extent out along the normal.
        EXPECT_GT(dot(face->centre - s.getSurfaceCentre(), face->normal), 0.0f) << f;
    }
}

TEST(Surface, ThinExtentMakesAFlatSurface)
{
    Surface s;
    // Shaped as a full box first, so that the box faces hold known values when the second call
    // makes the surface flat.
    s.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 4, 6 });
    ZvVector const face0Normal = s.getFaceByIndex(0)->normal;
    s.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 4, 0.05f });
    expectNear(s.getFaceByIndex(6)->normal, { 0, 0, 1 });
    expectNear(s.getFaceByIndex(7)->normal, { 0, 0, -1 });
    ZvVector c[4];
    corners(s, 6, c);
    // Half extents 1 and 2 in the plane z = 0, starting at the top on the +x side and running
    // counter-clockwise seen from +z.
    expectNear(c[0], { 1, 2, 0 });
    expectNear(c[1], { -1, 2, 0 });
    expectNear(c[2], { -1, -2, 0 });
    expectNear(c[3], { 1, -2, 0 });
    corners(s, 7, c); // the back runs the other way round
    expectNear(c[0], { 1, -2, 0 });
    expectNear(s.getFaceByIndex(0)->normal, face0Normal, 0.0f); // box faces untouched
    ZvVector lo, hi;
    s.getMinMaxCoordValues(lo, hi);
    expectNear(lo, { -1, -2, 0 });
    expectNear(hi, { 1, 2, 0 });

    // Exactly 0.1 is not thin.
    Surface t;
    t.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 4, 0.1f });
    // Still the initial zero normal, so this became a box, with its front at half of 0.1.
    expectNear(t.getFaceByIndex(6)->normal, { 0, 0, 0 }, 0.0f);
    expectNear(t.getFaceByIndex(2)->centre, { 0, 0, 0.05f });
}

TEST(Surface, TwoThinExtentsAreDegenerate)
{
    Surface s;
    s.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 4, 6 });
    // With two thin extents no face is computed, so even the new centre (5, 5, 5) does not reach
    // the faces.
    s.setSurfaceGeometry({ 5, 5, 5 }, { 0, 0, 1 }, { 0, 1, 0 }, { 0.01f, 4, 0.01f });
    expectNear(s.getFaceByIndex(2)->centre, { 0, 0, 3 }, 0.0f); // faces stay as they were
    ZvVector lo, hi;
    s.getMinMaxCoordValues(lo, hi);
    // The bounds stay at inverted values, minimum above maximum, so no point can lie between them.
    EXPECT_EQ(lo.x, 1e15f);
    EXPECT_EQ(hi.z, -1e15f);
    // Starts at -1 so that the 0 below proves the call wrote it.
    int count = -1;
    s.findFacesFacingPoint_stricter(&count, { 20, 20, 20 });
    EXPECT_EQ(count, 0);
}

TEST(Surface, ForwardParallelToUpCollapsesTheCorners)
{
    Surface s;
    // Right is the cross product of up and forward, which is zero here. The width therefore drops
    // out of each corner and x stays at the centre's 0.
    s.setSurfaceGeometry({ 0, 0, 0 }, { 0, 1, 0 }, { 0, 1, 0 }, { 2, 2, 2 });
    for (int f = 0; f < 6; ++f) {
        ZvVector c[4];
        corners(s, f, c);
        for (ZvVector const& p : c)
            EXPECT_EQ(p.x, 0.0f);
    }
}

TEST(Surface, PointInTransformAndClosestPoint)
{
    Surface s;
    s.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 4, 6 });
    // The sides are widened by a small tolerance: 0.0005 outside still counts, 0.002 does not.
    EXPECT_TRUE(s.isPointInTransform({ 0, 0, 3.0005f }));
    EXPECT_FALSE(s.isPointInTransform({ 0, 0, 3.002f }));
    EXPECT_TRUE(s.isPointInTransform({ -1.0005f, 1.9f, 0 }));
    expectNear(s.findClosestPointOnSurfaceToCoord({ 0.5f, -1.5f, 8 }), { 0.5f, -1.5f, 3 });
    // Each coordinate is clamped to its half extent on its own, so (4, 9, -8) becomes (1, 2, -3).
    // A point inside is therefore returned unchanged and not pushed out to a side.
    expectNear(s.findClosestPointOnSurfaceToCoord({ 4, 9, -8 }), { 1, 2, -3 });
    expectNear(s.findClosestPointOnSurfaceToCoord({ 0.2f, 0.3f, 0.4f }), { 0.2f, 0.3f, 0.4f });

    // A turned box: the closest point of a point beyond face 2 is its foot on that face.
    float const r = 1.0f / std::sqrt(2.0f);
    Surface t;
    t.setSurfaceGeometry({ 1, 0, 0 }, { r, 0, r }, { 0, 1, 0 }, { 2, 2, 2 });
    // Five units out along forward and 0.5 up. Clamping the forward part to the half depth of 1
    // keeps the 0.5.
    ZvVector const p = ZvVector { 1, 0, 0 } + ZvVector { r, 0, r } * 5.0f + ZvVector { 0, 0.5f, 0 };
    expectNear(t.findClosestPointOnSurfaceToCoord(p), ZvVector { 1, 0, 0 } + ZvVector { r, 0, r } + ZvVector { 0, 0.5f, 0 });
    EXPECT_TRUE(t.isCoordinateOnFrontSideOfPlane(p, { r, 0, r }, { 1, 0, 0 }));
    // A point in the plane itself is not in front of it.
    EXPECT_FALSE(t.isCoordinateOnFrontSideOfPlane({ 1, 0, 0 }, { r, 0, r }, { 1, 0, 0 }));
}

TEST(Surface, RotationsBetweenWorldAndOwnFrame)
{
    float const r = 1.0f / std::sqrt(2.0f);
    Surface s;
    s.setSurfaceGeometry({ 0, 0, 0 }, { r, 0, r }, { 0, 1, 0 }, { 1, 1, 1 });
    // The negative height must not mirror anything: y keeps its sign in the checks below.
    s.setParentMeshGeometry({ 0, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 }, { 4, -3, 5 });
    ZvVector v { 0.3f, -1.2f, 2.0f };
    ZvVector w = v;
    s.rotationMatrixAnti(&w);
    // In the own frame z is the part along forward, here (0.3 + 2.0) * r, about 1.63.
    EXPECT_NEAR(w.z, dot(v, { r, 0, r }), 1e-6f);
    s.rotationMatrixClock(&w);
    expectNear(w, v);

    // Starts again from v, so that rounding from the first round trip does not carry over.
    w = v;
    s.rotationMatrixAntiByMesh(&w);
    expectNear(w, { -0.3f, -1.2f, -2.0f }); // parent right is (-1, 0, 0)
    s.rotationMatrixClockByMesh(&w);
    expectNear(w, v);

    float m[3][3];
    // The same rotation as a matrix: a half turn about y, which negates x and z.
    s.rotationMatrixClockByMesh(m);
    EXPECT_EQ(m[0][0], -1.0f);
    EXPECT_EQ(m[1][1], 1.0f);
    EXPECT_EQ(m[2][2], -1.0f);
}

TEST(Surface, GridCellsStayWithinTheirCapacity)
{
    Surface s;
    int cells[3];
    // The ints lend three distinct addresses; the test compares the pointers and does not read
    // through them.
    auto cell = [&](int i) { return reinterpret_cast<GridCell*>(&cells[i]); };
    // Sets the capacity and empties the list.
    s.resetNumberOfCellsInOccupancy(2);
    s.storeOccupiedCell(cell(0));
    s.storeOccupiedCell(cell(1));
    s.storeOccupiedCell(cell(2)); // beyond the capacity: ignored
    EXPECT_EQ(s.getNumberOfCellsInOccupancy(), 2);
    EXPECT_EQ(s.retrieveGridCell(0), cell(0));
    EXPECT_EQ(s.retrieveGridCell(1), cell(1));
    EXPECT_EQ(s.retrieveGridCell(2), nullptr);
    EXPECT_EQ(s.retrieveGridCell(-1), nullptr);
    s.resetNumberOfCellsInOccupancy(1);
    EXPECT_EQ(s.getNumberOfCellsInOccupancy(), 0);
    // Slot 0 was filled before the reset, but reads are bounded by the current count.
    EXPECT_EQ(s.retrieveGridCell(0), nullptr);
    // A negative capacity acts as 0, so the store that follows is dropped.
    s.resetNumberOfCellsInOccupancy(-4);
    s.storeOccupiedCell(cell(0));
    EXPECT_EQ(s.getNumberOfCellsInOccupancy(), 0);
}

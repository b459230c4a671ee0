/*
 * Checks how a surface blocks the way between two points, and the array that collects surfaces by
 * unique id. Three routes are covered: a segment against one face plane, against the triangle hull
 * given by setSurfacePolyhedron, and against the box or flat faces by way of a 3 x 3 view matrix.
 * The hull test also leaves an occlusion width and area in the surface, to be read after a hit.
 * Two fixtures supply a box and a flat wall that reach from -1 to 1, so that hits can be worked
 * out by hand.
 */
#include "RoomTestSupport.h"
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_Surface.h"
#include "engine/spatial/Zv_SurfaceArray.h"

using namespace ZEV;

namespace {

using RoomTest::expectNear;

// Turns the returned face pointers into indices and keeps the order in which the call gave them,
// so the expected lists depend on that order too.
std::vector<int> facingIndices(Surface& s, ZvVector p)
{
    int count = -1;
    ZvFace** faces = s.findFacesFacingPoint_stricter(&count, p);
    std::vector<int> result;
    for (int i = 0; i < count; ++i)
        for (int f = 0; f < 8; ++f)
            if (faces[i] == s.getFaceByIndex(f))
                result.push_back(f);
    return result;
}

struct UnitBox : ::testing::Test {
    // The sides lie at +-1. Face 0 is the top, 1 the -x side, 2 the front at +z, 3 the +x side, 4
    // the back and 5 the bottom.
    UnitBox() { box.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 2, 2 }); }
    Surface box;
};

// A flat wall in the plane z = 0, 2 x 2, facing +z.
struct FlatWall : ::testing::Test {
    FlatWall() { wall.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 2, 0.05f }); }
    Surface wall;
};

// Seen from a along +/-z, the 2D coordinates are world x and y.
float const kViewAlongZ[9] = { 0, 1, 0, 1, 0, 0, 0, 0, 1 };

// The cube mesh (unit frame, corners at +-0.5) in the vertex order of the
// room's wall meshes, with its twelve triangles.
float const kCubeVertices[24] = { -0.5f, -0.5f, -0.5f, 0.5f, 0.5f,  0.5f, 0.5f,  -0.5f, 0.5f,  0.5f, 0.5f,  -0.5f,
                                  -0.5f, 0.5f,  0.5f,  0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f };
// Three vertex indices for each triangle. The first triangle, 4 3 7, lies in the side y = 0.5.
int const kCubeTriangles[36] = { 4, 3, 7, 1, 2, 3, 2, 1, 4, 1, 3, 4, 2, 0, 5, 3, 2, 5,
                                 0, 3, 5, 0, 2, 6, 4, 0, 6, 2, 4, 6, 3, 0, 7, 0, 4, 7 };

} // namespace

TEST_F(UnitBox, FacesFacingAPoint)
{
    struct Case {
        ZvVector p;
        std::vector<int> faces;
    };
    // A face is listed if the point is strictly in front of its plane, sees it at a wide enough
    // angle and is not too far away for its size. From (5, 5, 5) that holds for the top, front and
    // +x sides, hence 0, 2, 3.
    Case const cases[] = {
        { { 0, 0, 5 }, { 2 } },
        { { 0, 0, -5 }, { 4 } },
        { { 5, 5, 5 }, { 0, 2, 3 } },
        { { 5, 0, 5 }, { 2, 3 } },
        { { -5, -5, -5 }, { 1, 4, 5 } },
        { { 0, 1, 5 }, { 2 } },      // level with the top: not in front of it
        { { 0, 1.001f, 5 }, { 2 } }, // in front of the top, but seen edge-on
        { { 0, 0, 50 }, { 2 } },
        { { 0, 0, 200 }, {} },       // too small at that distance
        { { 0.2f, -0.3f, 0.1f }, {} }, // inside
        { { 0, 0, 1 }, {} },         // on the surface
    };
    for (Case const& c : cases)
        EXPECT_EQ(facingIndices(box, c.p), c.faces) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST_F(FlatWall, FacesFacingAPoint)
{
    EXPECT_EQ(facingIndices(wall, { 0.3f, 0.2f, 4 }), std::vector<int> { 6 });
    // Half a unit behind the plane and about 11.4 away sideways: the back is seen at some 2.5
    // degrees and still counts.
    EXPECT_EQ(facingIndices(wall, { 9, -7, -0.5f }), std::vector<int> { 7 });
    // In the plane itself neither side faces the point.
    EXPECT_EQ(facingIndices(wall, { 0.3f, 0.2f, 0 }), std::vector<int> {});
}

TEST_F(FlatWall, SegmentCrossingTheFace)
{
    ZvVector const n { 0, 0, 1 }, p { 0, 0, 0 };
    ZvVector out;
    // Ends 0.5 % of its length short of the plane: the 1 % lengthening reaches it.
    ASSERT_TRUE(wall.findLineAndSurfaceIntersectCoord({ 0.5f, 0, -2 }, { 0.5f, 0, -0.01f }, n, p, &out));
    // The segment is 1.99 long, so 1 % adds 0.0199 and covers the missing 0.01. The hit is then
    // moved 0.001 off the plane along the normal.
    expectNear(out, { 0.5f, 0, 0.001f });
    // This one is 1.96 long, and the added 0.0196 does not cover the gap of 0.04.
    EXPECT_FALSE(wall.findLineAndSurfaceIntersectCoord({ 0.5f, 0, -2 }, { 0.5f, 0, -0.04f }, n, p, &out));
    // Hits 0.0005 and 0.002 beyond the wall's edge at x = 1.
    EXPECT_TRUE(wall.findLineAndSurfaceIntersectCoord({ 1.0005f, 0, -1 }, { 1.0005f, 0, 1 }, n, p, &out));
    EXPECT_FALSE(wall.findLineAndSurfaceIntersectCoord({ 1.002f, 0, -1 }, { 1.002f, 0, 1 }, n, p, &out));
    // The output is written on this miss too, so only the return value tells whether the face was
    // hit.
    expectNear(out, { 1.002f, 0, 0 }); // the plane hit, not moved
    // Moved along the normal it is given.
    ASSERT_TRUE(wall.findLineAndSurfaceIntersectCoord({ 0, 0.5f, 3 }, { 0, 0.5f, -3 }, { 0, 0, -1 }, p, &out));
    expectNear(out, { 0, 0.5f, -0.001f });
}

TEST_F(UnitBox, HullCrossings)
{
    // The parent's geometry places the mesh: extents of 2 turn the corners at +-0.5 into +-1,
    // matching the box.
    box.setParentMeshGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 2, 2 });
    box.setSurfacePolyhedron(kCubeVertices, kCubeTriangles, 8, 12);

    ZvVector out { 9, 9, 9 };
    // A segment of no length has no direction and hits nothing.
    EXPECT_FALSE(box.isHullOccluding({ 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, 5 }));

    struct Case {
        ZvVector a, b, entry;
        float width, area;
    };
    // Offsets such as 0.3 and 0.2 keep the hits off the diagonal that the two triangles of a side
    // share. In the last case z changes by half as much as x, so the way inside is sqrt(2 * 2 + 1
    // * 1) = 2.236068.
    Case const cases[] = {
        { { 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, -5 }, { 0.3f, 0.2f, 1 }, 2.0f, 4.0f },
        { { 0.3f, 0.2f, -5 }, { 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, -1 }, 2.0f, 4.0f },
        { { -4, 0.1f, -0.2f }, { 6, 0.1f, -0.2f }, { -1, 0.1f, -0.2f }, 2.0f, 4.0f },
        { { 0.1f, 7, 0.3f }, { 0.1f, -3, 0.3f }, { 0.1f, 1, 0.3f }, 2.0f, 4.0f },
        // Diagonal through the box: enters at x = -1 and leaves at x = 1.
        { { -3, 0.25f, -1.5f }, { 3, 0.25f, 1.5f }, { -1, 0.25f, -0.5f }, 2.236068f, 0.0f },
    };
    for (Case const& c : cases) {
        // Both forms must agree when the segment passes right through.
        EXPECT_TRUE(box.isHullOccluding(c.a, c.b));
        ASSERT_TRUE(box.isHullOccluding(c.a, c.b, &out));
        expectNear(out, c.entry, 1e-4f);
        EXPECT_NEAR(box.getOcclusionWidth(), c.width, 1e-4f);
        // An area of 0 in the table means that it is not checked.
        if (c.area > 0.0f) {
            EXPECT_NEAR(box.getOcclusionArea(), c.area, 1e-4f);
        }
    }

    // Ends inside: one crossing.
    out = { 9, 9, 9 };
    EXPECT_TRUE(box.isHullOccluding({ 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, 0 }));
    // The form with an output needs both an entry and an exit, so it fails here and leaves out as
    // it was. The form without one is content with a single crossing.
    EXPECT_FALSE(box.isHullOccluding({ 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, 0 }, &out));
    expectNear(out, { 9, 9, 9 }, 0.0f);
    // Passes beside the hull, or stops short of it.
    EXPECT_FALSE(box.isHullOccluding({ 1.5f, 0.2f, 5 }, { 1.5f, 0.2f, -5 }));
    EXPECT_FALSE(box.isHullOccluding({ 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, 2 }));

    Surface bare;
    // Without a polyhedron there is nothing to cross.
    EXPECT_FALSE(bare.isHullOccluding({ 0, 0, 5 }, { 0, 0, -5 }));
}

TEST(SurfaceOcclusion, WidthAndProjectedArea)
{
    Surface s;
    s.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 2, 3, 4 });
    // The width is the plain distance between the two points, not cut to the depth of 4. The area
    // is the box as seen along the segment, here 2 * 3.
    s.calculateOcclusionWidthAndArea({ 0, 0, -7 }, { 0, 0, 3 });
    EXPECT_FLOAT_EQ(s.getOcclusionWidth(), 10.0f);
    EXPECT_FLOAT_EQ(s.getOcclusionArea(), 6.0f);
    // Equal points give no direction to project along, and both results must come out as 0.
    s.calculateOcclusionWidthAndArea({ 1, 1, 1 }, { 1, 1, 1 });
    EXPECT_EQ(s.getOcclusionWidth(), 0.0f);
    EXPECT_EQ(s.getOcclusionArea(), 0.0f);
}

TEST_F(UnitBox, BoxOcclusionAlongASegment)
{
    // The matrix has to suit the direction of the segment: it leaves out z, so that positions are
    // compared with the face's corners in x and y.
    EXPECT_TRUE(box.isBoxOccluding({ 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, -5 }, kViewAlongZ));
    EXPECT_TRUE(box.isBoxOccluding({ 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, 0.5f }, kViewAlongZ)); // ends inside
    EXPECT_FALSE(box.isBoxOccluding({ 3, 0, 5 }, { 3, 0, -5 }, kViewAlongZ));               // passes beside
    EXPECT_FALSE(box.isBoxOccluding({ 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, 2 }, kViewAlongZ));    // stops short
    EXPECT_TRUE(box.isBoxOccluding({ 0.1f, 0.1f, 0.1f }, { 9, 9, 9 }, kViewAlongZ));       // starts inside
}

TEST_F(FlatWall, BoxOcclusionAlongASegment)
{
    EXPECT_TRUE(wall.isBoxOccluding({ 0.3f, 0.2f, 5 }, { 0.3f, 0.2f, -5 }, kViewAlongZ));
    EXPECT_TRUE(wall.isBoxOccluding({ 0.3f, 0.2f, -5 }, { 0.3f, 0.2f, 5 }, kViewAlongZ)); // from behind
    EXPECT_FALSE(wall.isBoxOccluding({ 1.5f, 0.2f, 5 }, { 1.5f, 0.2f, -5 }, kViewAlongZ));
    EXPECT_TRUE(wall.isBoxOccluding({ 0.3f, 0.2f, 0 }, { 0.3f, 0.2f, 5 }, kViewAlongZ)); // in the plane
    Surface degenerate;
    // Two thin extents leave no face that could block the segment.
    degenerate.setSurfaceGeometry({ 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 0.01f, 2, 0.01f });
    EXPECT_FALSE(degenerate.isBoxOccluding({ 0, 0, 5 }, { 0, 0, -5 }, kViewAlongZ));
}

TEST_F(UnitBox, LineOfSightPastAFace)
{
    ZvFace const* front = box.getFaceByIndex(2);
    EXPECT_FALSE(box.isThereLineOfSightPastFace({ 0.3f, 0.2f, 5 }, {}, front, 4, kViewAlongZ));
    // In the 2D view (3, 0) lies outside the corners at +-1.
    EXPECT_TRUE(box.isThereLineOfSightPastFace({ 3, 0, 5 }, {}, front, 4, kViewAlongZ));
    // The corner count is capped at the four corners a face has.
    EXPECT_FALSE(box.isThereLineOfSightPastFace({ 0.3f, 0.2f, 5 }, {}, front, 99, kViewAlongZ));
    // With a negative count no corners are tested, so nothing blocks the view.
    EXPECT_TRUE(box.isThereLineOfSightPastFace({ 0.3f, 0.2f, 5 }, {}, front, -2, kViewAlongZ));
    // A null face is accepted and counts as large enough.
    EXPECT_TRUE(box.isAngleToFaceLargeEnough({}, nullptr, {}));
}

TEST(DynamicSurfaceArray, KeepsUniqueIdsAndGrows)
{
    // Sized once, so that the addresses handed to the array stay good.
    std::vector<Surface> surfaces(120);
    for (int i = 0; i < 120; ++i)
        surfaces[i].setUniqueSurfaceId(i);

    DynamicSurfaceArray array;
    array.setSurfaceToAvoid(3);
    array.addSurface(&surfaces[3]);
    int count = -1;
    array.getWholeSurfaceArray(&count);
    EXPECT_EQ(count, 0);

    Surface twin;
    twin.setUniqueSurfaceId(5);
    array.addSurface(&surfaces[5]);
    // Another object with the same id: the id decides, not the address.
    array.addSurface(&twin);
    array.getWholeSurfaceArray(&count);
    EXPECT_EQ(count, 1);

    // Past the first and second growth.
    for (int i = 0; i < 120; ++i)
        array.addSurface(&surfaces[i]);
    // Fetched after the last add, because growing may move the list.
    Surface** all = array.getWholeSurfaceArray(&count);
    // These are the 120 surfaces less the avoided id 3. Surface 5 keeps its first place from
    // before, so the order is 5, 0, 1, 2, 4, 6 and so on.
    ASSERT_EQ(count, 119);
    EXPECT_EQ(all[0], &surfaces[5]);
    EXPECT_EQ(all[118], &surfaces[119]);

    int remaining = -1;
    // The result starts at the entry with index 2, and 119 - 2 = 117 entries remain from there.
    Surface** tail = array.getSurfaceArrayAtIndex(2, &remaining);
    EXPECT_EQ(remaining, 117);
    EXPECT_EQ(tail[0], all[2]);
    // An index past the end gives null and sets the remaining count to 0.
    EXPECT_EQ(array.getSurfaceArrayAtIndex(120, &remaining), nullptr);
    EXPECT_EQ(remaining, 0);

    array.resetArray();
    array.getWholeSurfaceArray(&count);
    EXPECT_EQ(count, 0);
    array.addSurface(&surfaces[3]); // still avoided
    array.addSurface(&surfaces[4]);
    array.getWholeSurfaceArray(&count);
    EXPECT_EQ(count, 1);
}

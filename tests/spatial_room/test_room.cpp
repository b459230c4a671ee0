/*
 * Checks Room as the holder of six flat walls: geometry set once on the room becomes the centres,
 * axes, extents and occlusion hulls of its walls, and properties set on it are clamped, scaled and
 * handed on to them. Several tests shape the same 4 x 3 x 5 box first, because a room without
 * geometry answers the inside test differently. That test returns a flag and leaves its weight in
 * the room, so the weight is read right after the call it belongs to. The last test keeps rooms in
 * a vector and follows wall pointers through moves.
 */
#include "RoomTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_Room.h"

using namespace ZEV;

namespace {

using RoomTest::expectNear;

// The box the control plug-in sets: forward (0, 0, 1) arrives as depth axis (0, 0, -1).
void shapeShoebox(Room& room)
{
    // The extents run width, height, depth, so the walls lie at x = +-2, y = +-1.5 and z = +-2.5
    // around the origin.
    room.updateRoomObjectGeometry({ 0, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 }, { 4, 3, 5 });
}

// Leaves the levels of the single walls at their defaults, which the tests rely on where they
// expect full wall levels.
RoomProperties properties(float reflectionLevel, float hfCut, float detectionDistance)
{
    RoomProperties p;
    p.reflectionLevel = reflectionLevel;
    p.hfCutLevel = hfCut;
    p.detectionDistance = detectionDistance;
    return p;
}

// Maps the one face returned for p back to its index by comparing pointers. Gives -1 when no face
// or more than one faces p, so a match with 6 or 7 also proves that it is the only one.
int facingFaceIndex(Surface* s, ZvVector p)
{
    int count = 0;
    ZvFace** faces = s->findFacesFacingPoint_stricter(&count, p);
    if (count != 1)
        return -1;
    for (int f = 0; f < 8; ++f)
        if (faces[0] == s->getFaceByIndex(f))
            return f;
    return -1;
}

} // namespace

TEST(Room, WallsOfTheShoebox)
{
    Room room;
    shapeShoebox(room);
    Surface** walls = room.getRoomSurfacePointers();
    struct Expected {
        ZvVector centre, forward, up, scale;
    };
    // The order is the wall index, which is also the unique id. A wall's own width and height span
    // the side it covers: the wall at x = 2 has width 5, the room's depth, and height 3. The depth
    // 0.09 is below the 0.1 from which a surface counts as a box, so the walls are flat and use
    // faces 6 and 7.
    Expected const expected[6] = {
        { { 0, 1.5f, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 4, 5, 0.09f } },
        { { 2, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 5, 3, 0.09f } },
        { { 0, 0, -2.5f }, { 0, 0, -1 }, { 0, 1, 0 }, { 4, 3, 0.09f } },
        { { -2, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 5, 3, 0.09f } },
        { { 0, 0, 2.5f }, { 0, 0, 1 }, { 0, 1, 0 }, { 4, 3, 0.09f } },
        { { 0, -1.5f, 0 }, { 0, -1, 0 }, { 0, 0, -1 }, { 4, 5, 0.09f } },
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walls[i]->getUniqueSurfaceId(), i);
        expectNear(walls[i]->getSurfaceCentre(), expected[i].centre);
        expectNear(walls[i]->getSurfaceForward(), expected[i].forward);
        expectNear(walls[i]->getSurfaceUp(), expected[i].up);
        expectNear(walls[i]->getSurfaceScale(), expected[i].scale);
        // Flat walls: the inside of the room sees the back face, the outside the front.
        EXPECT_EQ(facingFaceIndex(walls[i], { 0.1f, 0.2f, 0.3f }), 7);
        // Three units out from the wall, for instance (5, 0, 0) for wall 1.
        EXPECT_EQ(facingFaceIndex(walls[i], expected[i].centre + expected[i].forward * 3.0f), 6);
    }
}

TEST(Room, WallMeshesFormThinSlabsOnTheWalls)
{
    Room room;
    shapeShoebox(room);
    Surface** walls = room.getRoomSurfacePointers();
    ZvVector const inside { 0.3f, -0.4f, 0.7f };
    // Each point differs from inside in one coordinate only, so segment i runs square to wall i
    // and crosses no other wall.
    ZvVector const beyond[6] = { { 0.3f, 4, 0.7f },  { 5, -0.4f, 0.7f }, { 0.3f, -0.4f, -6 },
                                 { -5, -0.4f, 0.7f }, { 0.3f, -0.4f, 6 }, { 0.3f, -4, 0.7f } };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ZvVector entry;
        // Fatal on failure, because the check below reads entry, which only a hit is expected to
        // fill in.
        ASSERT_TRUE(walls[i]->isHullOccluding(inside, beyond[i], &entry));
        // The entry lies on the wall's plane, and the slab is under 0.01 thick.
        EXPECT_NEAR(dot(entry - walls[i]->getSurfaceCentre(), walls[i]->getSurfaceForward()), 0.0f, 0.005f);
        EXPECT_LT(walls[i]->getOcclusionWidth(), 0.01f);
        // Both ends lie within the room, so no hull may be crossed.
        EXPECT_FALSE(walls[i]->isHullOccluding(inside, { -0.5f, 0.5f, -1 }));
    }
}

TEST(Room, PropertiesAreClampedAndGivenToTheWalls)
{
    Room room;
    RoomProperties p = properties(3.0f, -1.0f, -5.0f);
    // NaN fails every ordered comparison, so a plain pair of range checks would let it through; it
    // has to end up as 0.
    p.levelSurface2 = std::numeric_limits<float>::quiet_NaN();
    p.levelSurface4 = 1.5f;
    p.occlusionLevel = 7.0f;
    room.setRoomProperties(p, 1.0f);
    RoomProperties const stored = room.getRoomProperties();
    EXPECT_EQ(stored.reflectionLevel, 2.0f);
    EXPECT_EQ(stored.hfCutLevel, 0.0f);
    EXPECT_EQ(stored.detectionDistance, 0.0f);
    EXPECT_EQ(stored.levelSurface2, 0.0f);
    EXPECT_EQ(stored.levelSurface4, 1.0f);
    // The occlusion level is stored as given, unlike the values above.
    EXPECT_EQ(stored.occlusionLevel, 7.0f);

    p = properties(0.5f, 0.7f, 10.0f);
    p.levelSurface0 = 0.1f;
    p.levelSurface1 = 0.2f;
    p.levelSurface2 = 0.3f;
    p.levelSurface3 = 0.4f;
    p.levelSurface4 = 0.5f;
    p.levelSurface5 = 0.6f;
    room.setRoomProperties(p, 2.0f);
    // The second argument scales the detection distance: 10 * 2 = 20.
    EXPECT_EQ(room.getRoomProperties().detectionDistance, 20.0f);
    Surface** walls = room.getRoomSurfacePointers();
    for (int i = 0; i < 6; ++i) {
        // A wall gets the room's level times its own, so wall 2 has 0.5 * 0.3 = 0.15. The high cut
        // is passed on unchanged.
        EXPECT_FLOAT_EQ(walls[i]->getSurfaceReflectionLevel(), 0.5f * 0.1f * float(i + 1)) << i;
        EXPECT_FLOAT_EQ(walls[i]->getSurfaceHfCutLevel(), 0.7f);
    }

    // Fresh properties carry wall levels of 1, so each wall returns to the plain 0.5 and nothing
    // of the earlier levels remains.
    room.setRoomProperties(properties(0.5f, 1.0f, 10.0f), 1.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(walls[i]->getSurfaceReflectionLevel(), 0.5f);
}

TEST(Room, InsideTestAndWeight)
{
    Room room;
    shapeShoebox(room);
    room.setRoomProperties(properties(1.0f, 1.0f, 10.0f), 1.0f);
    ZvVector const listener { 0, 0, 0 };
    struct Case {
        ZvVector source;
        bool inside;
        float weight;
    };
    // The doubled box reaches 4, 3 and 5 from the centre. The weight is 1 minus the distance
    // beyond it, divided by the detection distance of 10. At x = 15 the excess of 11 passes 10, so
    // the point is outside. The last case is 3 beyond in both x and y, which makes sqrt(18), about
    // 4.24, and a weight of about 0.58.
    Case const cases[] = {
        { { 3, 0, 0 }, true, 1.0f },     // within the doubled box
        { { 9, 0, 0 }, true, 0.5f },     // 5 beyond it
        { { 15, 0, 0 }, false, 0.0f },
        { { 0, -6, 0 }, true, 0.7f },    // 3 beyond, along the height
        { { 7, 6, 0 }, true, 1.0f - std::sqrt(9.0f + 9.0f) / 10.0f },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(room.isSourceListenerInside(c.source, listener), c.inside) << c.source.x;
        EXPECT_NEAR(room.getInsideWeight(), c.weight, 1e-6f) << c.source.x;
    }
    // The listener's distance adds to the source's.
    EXPECT_TRUE(room.isSourceListenerInside({ 7, 0, 0 }, { 0, 0, -7 }));
    // The source is 3 beyond x = 4 and the listener 2 beyond z = -5, which leaves 0.5.
    EXPECT_NEAR(room.getInsideWeight(), 1.0f - (3.0f + 2.0f) / 10.0f, 1e-6f);
}

TEST(Room, InsideTestEdgeCases)
{
    // Before any geometry every point is inside with weight 1.
    Room fresh;
    EXPECT_TRUE(fresh.isSourceListenerInside({ 100, 50, -30 }, { 0, 0, 0 }));
    EXPECT_EQ(fresh.getInsideWeight(), 1.0f);

    // A detection distance of 0: outside as soon as either point leaves the doubled box...
    Room room;
    shapeShoebox(room);
    room.setRoomProperties(properties(1.0f, 1.0f, 0.0f), 1.0f);
    EXPECT_FALSE(room.isSourceListenerInside({ 4.5f, 0, 0 }, { 0, 0, 0 }));
    EXPECT_EQ(room.getInsideWeight(), 0.0f);
    // ...and inside, with a weight that is not a number, while both stay in it.
    EXPECT_TRUE(room.isSourceListenerInside({ 1, 0, 0 }, { 0, 0, 0 }));
    // NaN is unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(room.getInsideWeight()));
}

TEST(Room, MovesWithoutCopyingItsWalls)
{
    static_assert(!std::is_copy_constructible<Room>::value, "rooms are never copied");
    static_assert(!std::is_copy_assignable<Room>::value, "rooms are never copied");
    // With a move that may throw, a vector of rooms could not promise to keep its contents when a
    // reallocation fails.
    static_assert(std::is_nothrow_move_constructible<Room>::value, "rooms move without throwing");
    static_assert(std::is_nothrow_move_assignable<Room>::value, "rooms move without throwing");

    std::vector<Room> rooms;
    std::vector<Surface*> firstWalls;
    for (int i = 0; i < 40; ++i) { // several reallocations
        rooms.emplace_back();
        // The reference is good only until the next emplace_back, which may move the rooms.
        Room& r = rooms.back();
        r.setRoomId(i);
        r.updateRoomObjectGeometry({ float(i), 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 }, { 4, 3, 5 });
        firstWalls.push_back(r.getRoomSurfacePointers()[0]);
    }
    for (int i = 0; i < 40; ++i) {
        Surface** walls = rooms[i].getRoomSurfacePointers();
        EXPECT_EQ(rooms[i].getRoomID(), i);
        EXPECT_EQ(walls[0], firstWalls[i]); // the same walls, moved with their room
        // Wall 1 stands half the width, 2, on the +x side of the room's centre at x = i.
        expectNear(walls[1]->getSurfaceCentre(), { float(i) + 2.0f, 0, 0 });
    }
    // Erasing shifts the later rooms down by move assignment. Room 4 lands at index 3 with its
    // walls, and its wall 3 is at x = 4 - 2 = 2.
    rooms.erase(rooms.begin() + 3);
    EXPECT_EQ(rooms[3].getRoomID(), 4);
    EXPECT_EQ(rooms[3].getRoomSurfacePointers()[0], firstWalls[4]);
    expectNear(rooms[3].getRoomSurfacePointers()[3]->getSurfaceCentre(), { 2.0f, 0, 0 });
}

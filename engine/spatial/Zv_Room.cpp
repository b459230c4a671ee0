/*
 * Models a box-shaped room as six thin wall surfaces and judges whether a source and a listener
 * are close enough to it. The constructor fixes each wall's direction in unit-box axes;
 * updateRoomObjectGeometry places the walls in the world, and setRoomProperties gives them their
 * levels. The two can be called in either order. isSourceListenerInside combines the geometry of
 * the one with the detection distance of the other, and leaves its result in insideWeight as well.
 */
#include "engine/spatial/Zv_Room.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_Geometry.h"

namespace ZEV {

namespace {

// Walls are flat surfaces this thick.
float const kWallThickness = 0.09f;

// The wall mesh: a thin slab across one face of the unit box, slightly wider
// than the face. Vertex k sits at (r, u, f) times the wall's right, up and normal.
float const kSlabHalfWidth = 0.507937f;
// The slab straddles the face plane at 0.5. Its half width goes past 0.5, so neighbouring slabs
// cross at the box's edges and leave no gap there.
float const kSlabInner = 0.49954286f;
float const kSlabOuter = 0.50045717f;
float const kSlabVertices[8][3] = {
    { -kSlabHalfWidth, -kSlabHalfWidth, kSlabInner }, { kSlabHalfWidth, kSlabHalfWidth, kSlabOuter },
    { kSlabHalfWidth, -kSlabHalfWidth, kSlabOuter },  { kSlabHalfWidth, kSlabHalfWidth, kSlabInner },
    { -kSlabHalfWidth, kSlabHalfWidth, kSlabOuter },  { kSlabHalfWidth, -kSlabHalfWidth, kSlabInner },
    { -kSlabHalfWidth, -kSlabHalfWidth, kSlabOuter }, { -kSlabHalfWidth, kSlabHalfWidth, kSlabInner },
};

float clampLevel(float v, float hi)
{
    // In this argument order std::max and std::min would pass a NaN through, so it is caught
    // first.
    if (std::isnan(v))
        return 0.0f;
    return std::min(std::max(v, 0.0f), hi);
}

ZvVector absolute(ZvVector v) { return { std::fabs(v.x), std::fabs(v.y), std::fabs(v.z) }; }

} // namespace

Room::Room()
    : walls(new Walls)
{
    ZvVector const r { 1, 0, 0 }, u { 0, 1, 0 }, d { 0, 0, 1 };
    ZvVector const normals[kNumWalls] = { u, r * -1.0f, d, r, d * -1.0f, u * -1.0f };
    ZvVector const ups[kNumWalls] = { d * -1.0f, u, u, u, u, d };
    for (int i = 0; i < kNumWalls; ++i) {
        faceNormals[i] = normals[i];
        faceUps[i] = ups[i];
        // These point into the separately allocated block, so they stay valid when the Room is
        // moved.
        walls->pointers[i] = &walls->surfaces[i];
        walls->surfaces[i].setUniqueSurfaceId(i);
    }
}

Room::~Room() = default;
Room::Room(Room&&) noexcept = default;
Room& Room::operator=(Room&&) noexcept = default;

Surface** Room::getRoomSurfacePointers() { return walls->pointers; }

void Room::updateRoomObjectGeometry(ZvVector newCentre, ZvVector newDepthAxis, ZvVector newUp, ZvVector newDimensions)
{
    centre = newCentre;
    depthAxis = newDepthAxis;
    upAxis = newUp;
    dimensions = newDimensions;

    ZvVector const D = newDepthAxis, U = newUp, s = newDimensions;
    ZvVector R = cross(U, D);
    float const rLen = length(R);
    // Parallel up and depth axes have no right axis; a zero vector avoids dividing by almost
    // nothing.
    R = rLen < 1e-8f ? ZvVector {} : R * (1.0f / rLen);
    auto toWorldAxes = [&](ZvVector v) { return R * v.x + U * v.y + D * v.z; };

    for (int i = 0; i < kNumWalls; ++i) {
        Surface& wall = walls->surfaces[i];
        ZvVector const n = faceNormals[i], u = faceUps[i];
        // The wall's own right axis. For wall 3 (n = +x, u = +y) it is -z, which is why walls 1
        // and 3 take the room's depth as their width below.
        ZvVector const r = cross(u, n);

        float mesh[8 * 3];
        for (int k = 0; k < 8; ++k) {
            ZvVector const v = r * kSlabVertices[k][0] + u * kSlabVertices[k][1] + n * kSlabVertices[k][2];
            mesh[3 * k] = v.x;
            mesh[3 * k + 1] = v.y;
            mesh[3 * k + 2] = v.z;
        }
        wall.setSurfacePolyhedron(mesh, ZEV_CUBE_TRIANGLES, 8, 12);
        wall.setParentMeshGeometry(newCentre, D, U, absolute(s));

        // With size (4, 3, 6) and axes aligned to the world, wall 3 sits at the centre plus (2, 0,
        // 0) and measures 6 by 3.
        ZvVector const wallCentre = newCentre + R * (s.x * 0.5f * n.x) + U * (s.y * 0.5f * n.y) + D * (s.z * 0.5f * n.z);
        ZvVector wallScale;
        if (i == 0 || i == 5)
            wallScale = { std::fabs(s.x), std::fabs(s.z), kWallThickness };
        else if (i == 1 || i == 3)
            wallScale = { std::fabs(s.z), std::fabs(s.y), kWallThickness };
        else
            wallScale = { std::fabs(s.x), std::fabs(s.y), kWallThickness };
        wall.setSurfaceGeometry(wallCentre, toWorldAxes(n), toWorldAxes(u), wallScale);
    }
}

void Room::setRoomProperties(RoomProperties p, float scale)
{
    p.hfCutLevel = clampLevel(p.hfCutLevel, 1.0f);
    p.reflectionLevel = clampLevel(p.reflectionLevel, 2.0f);
    p.levelSurface0 = clampLevel(p.levelSurface0, 1.0f);
    p.levelSurface1 = clampLevel(p.levelSurface1, 1.0f);
    p.levelSurface2 = clampLevel(p.levelSurface2, 1.0f);
    p.levelSurface3 = clampLevel(p.levelSurface3, 1.0f);
    p.levelSurface4 = clampLevel(p.levelSurface4, 1.0f);
    p.levelSurface5 = clampLevel(p.levelSurface5, 1.0f);
    // The stored distance is already scaled, so passing the stored record back in would scale it
    // again. The comparison below also turns a NaN into 0.
    float const distance = p.detectionDistance * scale;
    p.detectionDistance = distance > 0.0f ? distance : 0.0f;
    properties = p;

    float const wallLevels[kNumWalls] = { p.levelSurface0, p.levelSurface1, p.levelSurface2,
                                          p.levelSurface3, p.levelSurface4, p.levelSurface5 };
    for (int i = 0; i < kNumWalls; ++i) {
        ZvSurfaceProperties wall;
        // The overall level, up to 2, scales each wall's own: 1.5 with a wall level of 0.4 gives
        // 0.6.
        wall.reflectionLevel = p.reflectionLevel * wallLevels[i];
        wall.hfCutLevel = p.hfCutLevel;
        wall.occlusionLevel = p.occlusionLevel;
        walls->surfaces[i].setSurfaceProperties(wall);
    }
}

bool Room::isSourceListenerInside(ZvVector const& source, ZvVector const& listener)
{
    // Columns U x D (not normalised), U and D.
    ZvVector const c = cross(upAxis, depthAxis);
    float const columns[9] = { c.x, upAxis.x, depthAxis.x, c.y, upAxis.y, depthAxis.y, c.z, upAxis.z, depthAxis.z };
    std::copy(columns, columns + 9, rotation);

    ZvVector const half = dimensions * 0.5f;
    // Distance from a point to the box twice the room's size around the centre.
    auto outsideDistance = [&](ZvVector offset) {
        ZvVector m;
        DSP::mmulv(m, rotation, offset, 3, 3);
        // On an axis where the room is 4 wide, half is 2: an offset of 5 becomes 3, which lies 1
        // outside the cuboid, while an offset of 4 or less adds nothing.
        ZvVector const q { std::fabs(m.x) - half.x, std::fabs(m.y) - half.y, std::fabs(m.z) - half.z };
        return length(q - GeometryUtils::findClosestPointOnCuboidToCoordinate(q, half));
    };
    // Source and listener share one allowance. With a detection distance of 4, a source 1 outside
    // and a listener at 0 give t = 0.25 and a weight of 0.75. With a detection distance of 0, a
    // positive sum gives infinity and counts as outside.
    float const t = (outsideDistance(source - centre) + outsideDistance(listener - centre)) / properties.detectionDistance;
    // A t that is not a number (0 / 0) counts as inside.
    bool const inside = !(t > 1.0f);
    insideWeight = inside ? 1.0f - t : 0.0f;
    return inside;
}

} // namespace ZEV

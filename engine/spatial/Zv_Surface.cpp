/*
 * Keeps the geometry of an oriented box or thin rectangle and answers point, extent and direction
 * queries about it. setSurfaceGeometry stores the frame, then derives the shape kind, the corners
 * and the faces; the shape kind has to come first because the other two steps branch on it. The
 * parent frame and its triangle mesh are stored apart and do not follow the surface's own frame. A
 * list of grid cell pointers with a capacity set on reset is kept alongside.
 */
#include "engine/spatial/Zv_Surface.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_Geometry.h"

namespace ZEV {

namespace {

float const kThinExtent = 0.1f;
float const kInsideMargin = 0.001f;
float const kNoExtent = 1e15f;

// Parallel or zero inputs give a zero vector instead of a division by almost nothing. Used as the
// right axis, it makes toLocal return x = 0.
ZvVector normalisedCross(ZvVector a, ZvVector b)
{
    ZvVector const c = cross(a, b);
    float const len = length(c);
    if (len < 1e-8f)
        return { 0.0f, 0.0f, 0.0f };
    return c * (1.0f / len);
}

ZvVector absolute(ZvVector v) { return { std::fabs(v.x), std::fabs(v.y), std::fabs(v.z) }; }

ZvVector combine(ZvVector x, ZvVector y, ZvVector z, ZvVector l) { return x * l.x + y * l.y + z * l.z; }

ZvVector componentProduct(ZvVector a, ZvVector b) { return { a.x * b.x, a.y * b.y, a.z * b.z }; }

} // namespace

Surface::Surface()
{
    // Corner order: 0-3 the top (+y), 4-7 the bottom, in the own frame.
    ZvVector const corners[8] = { { -1, 1, 1 },  { 1, 1, 1 },  { 1, 1, -1 },  { -1, 1, -1 },
                                  { -1, -1, 1 }, { 1, -1, 1 }, { 1, -1, -1 }, { -1, -1, -1 } };
    // Same order as the first six index rows below and the normals in calculateFaceVectors: top,
    // -x, +z, +x, -z, bottom. Reordering one list alone would pair faces with the wrong normal or
    // centre.
    ZvVector const faceCentres[6] = { { 0, 1, 0 }, { -1, 0, 0 }, { 0, 0, 1 }, { 1, 0, 0 }, { 0, 0, -1 }, { 0, -1, 0 } };
    // Each box face runs counter-clockwise seen from outside.
    int32_t const indices[kNumFaces][4] = { { 0, 1, 2, 3 }, { 0, 3, 7, 4 }, { 1, 0, 4, 5 }, { 2, 1, 5, 6 },
                                            { 3, 2, 6, 7 }, { 4, 7, 6, 5 }, { 0, 1, 2, 3 }, { 3, 2, 1, 0 } };
    for (int i = 0; i < 8; ++i)
        cornerTemplate[i] = corners[i];
    for (int i = 0; i < 6; ++i)
        faceCentreTemplate[i] = faceCentres[i];
    // Faces 6 and 7 are the two sides of the flat rectangle. Their indices refer to flatCorners,
    // and 3, 2, 1, 0 reverses the winding for the back.
    for (int f = 0; f < kNumFaces; ++f) {
        faces[f].normal = f < 6 ? ZvVector { 1.0f, 0.0f, 0.0f } : ZvVector {};
        faces[f].centre = {};
        for (int k = 0; k < 4; ++k)
            faces[f].cornerIndex[k] = indices[f][k];
    }
}

Surface::~Surface() = default;

// Dot products undo toWorld only while the three axes have unit length and stand at right angles.
// forward and up are stored as passed, so the caller must supply them that way.
ZvVector Surface::toLocal(ZvVector p) const
{
    ZvVector const d = p - centre;
    return { dot(right, d), dot(up, d), dot(forward, d) };
}

ZvVector Surface::toWorld(ZvVector local) const { return centre + combine(right, up, forward, local); }

// ---- geometry set-up

void Surface::setSurfaceGeometry(ZvVector newCentre, ZvVector newForward, ZvVector newUp, ZvVector newScale)
{
    centre = newCentre;
    forward = newForward;
    up = newUp;
    // An extent of -5 would otherwise pass the thin test in deriveShape and give a negative
    // halfScale that no point lies within.
    scale = absolute(newScale);
    halfScale = scale * 0.5f;
    right = normalisedCross(up, forward);
    deriveShape();
    calculateCornerPoints();
    calculateFaceVectors();
}

void Surface::surfaceUpdate()
{
    deriveShape();
    calculateCornerPoints();
    calculateFaceVectors();
}

// In each branch planeAxisV x planeAxisU gives planeNormal, which the winding of flatCorners
// relies on. Extents (4, 3, 0.05) are thin along z alone: a flat surface with normal forward, V
// extent 4 along right and U extent 3 along up.
void Surface::deriveShape()
{
    planePoint = centre;
    int thinAxes = 0;
    // Axis by axis; the last thin axis decides the plane.
    if (scale.x < kThinExtent) {
        ++thinAxes;
        planeNormal = right;
        planeAxisU = forward;
        planeAxisV = up;
        planeExtentV = scale.y;
        planeExtentU = scale.z;
    }
    if (scale.y < kThinExtent) {
        ++thinAxes;
        planeNormal = up;
        planeAxisU = right;
        planeAxisV = forward;
        planeExtentV = scale.z;
        planeExtentU = scale.x;
    }
    if (scale.z < kThinExtent) {
        ++thinAxes;
        planeNormal = forward;
        planeAxisU = up;
        planeAxisV = right;
        planeExtentV = scale.x;
        planeExtentU = scale.y;
    }
    // Two or three thin axes make the surface degenerate: currentCorners returns null, and the
    // corner and face steps leave their old data in place.
    shapeKind = thinAxes == 0 ? kBox : (thinAxes == 1 ? kFlat : kDegenerate);
}

void Surface::calculateCornerPoints()
{
    if (shapeKind == kBox) {
        // The template corners are +1 or -1 on each axis, so extents (4, 2, 6) put corner 0 at
        // (-2, 1, 3) in the own frame.
        for (int k = 0; k < 8; ++k)
            boxCorners[k] = toWorld(componentProduct(cornerTemplate[k], halfScale));
    } else if (shapeKind == kFlat) {
        ZvVector const hV = planeAxisV * (0.5f * planeExtentV);
        ZvVector const hU = planeAxisU * (0.5f * planeExtentU);
        // Counter-clockwise seen from the side planeNormal points to.
        flatCorners[0] = planePoint + hV + hU;
        flatCorners[1] = planePoint - hV + hU;
        flatCorners[2] = planePoint - hV - hU;
        flatCorners[3] = planePoint + hV - hU;
    }
}

void Surface::calculateFaceVectors()
{
    if (shapeKind == kBox) {
        ZvVector const normals[6] = { up, right * -1.0f, forward, right, forward * -1.0f, up * -1.0f };
        for (int i = 0; i < 6; ++i) {
            faces[i].centre = toWorld(componentProduct(faceCentreTemplate[i], halfScale));
            faces[i].normal = normals[i];
        }
    } else if (shapeKind == kFlat) {
        faces[6].normal = planeNormal;
        faces[6].centre = planePoint;
        faces[7].normal = planeNormal * -1.0f;
        faces[7].centre = planePoint;
    }
}

// The scale keeps its sign here, unlike the surface's own. findHullCrossings divides by it, so no
// component may be zero.
void Surface::setParentMeshGeometry(ZvVector newCentre, ZvVector newForward, ZvVector newUp, ZvVector newScale)
{
    parentCentre = newCentre;
    parentForward = newForward;
    parentUp = newUp;
    parentScale = newScale;
    parentRight = normalisedCross(newUp, newForward);
}

void Surface::setSurfacePolyhedron(float const* vertices, int const* triangleIndices, int numVertices,
                                   int numTriangles)
{
    meshVertices.resize(std::size_t(3) * numVertices);
    std::copy(vertices, vertices + 3 * numVertices, meshVertices.begin());
    // Each index must lie in 0..numVertices - 1, since findHullCrossings reads the transformed
    // vertices with it directly.
    meshTriangles.resize(std::size_t(3) * numTriangles);
    std::copy(triangleIndices, triangleIndices + 3 * numTriangles, meshTriangles.begin());
    numMeshVertices = numVertices;
    numMeshTriangles = numTriangles;
    // Scratch space that findHullCrossings refills on each call, so it must keep the length of
    // meshVertices.
    meshTransformedVertices.resize(std::size_t(3) * numVertices, 0.0f);
}

// ---- plain queries

ZvVector const* Surface::currentCorners(int* count) const
{
    if (shapeKind == kBox) {
        *count = 8;
        return boxCorners;
    }
    if (shapeKind == kFlat) {
        *count = 4;
        return flatCorners;
    }
    *count = 0;
    return nullptr;
}

// Slots whose index is beyond the current corner list stay unchanged: on a flat surface face 1 (0,
// 3, 7, 4) fills just slots 0 and 1.
void Surface::getFaceCorners(ZvFace const* face, ZvVector* out) const
{
    int count = 0;
    ZvVector const* corners = currentCorners(&count);
    if (!corners || !face)
        return;
    for (int k = 0; k < 4; ++k) {
        int const index = face->cornerIndex[k];
        if (index >= 0 && index < count)
            out[k] = corners[index];
    }
}

ZvFace* Surface::getFaceByIndex(int index)
{
    if (index < 0 || index >= kNumFaces)
        return nullptr;
    return &faces[index];
}

// The new vector is complete before it replaces *v, so the three dot products read the old value.
void Surface::rotationMatrixAnti(ZvVector* v) const { *v = { dot(right, *v), dot(up, *v), dot(forward, *v) }; }

void Surface::rotationMatrixClock(ZvVector* v) const { *v = combine(right, up, forward, *v); }

void Surface::rotationMatrixAntiByMesh(ZvVector* v) const
{
    *v = { dot(parentRight, *v), dot(parentUp, *v), dot(parentForward, *v) };
}

void Surface::rotationMatrixClockByMesh(ZvVector* v) const { *v = combine(parentRight, parentUp, parentForward, *v); }

void Surface::rotationMatrixClockByMesh(float (*m)[3]) const
{
    float const r[3] = { parentRight.x, parentRight.y, parentRight.z };
    float const u[3] = { parentUp.x, parentUp.y, parentUp.z };
    float const f[3] = { parentForward.x, parentForward.y, parentForward.z };
    for (int row = 0; row < 3; ++row) {
        m[row][0] = r[row];
        m[row][1] = u[row];
        m[row][2] = f[row];
    }
}

void Surface::getMinMaxCoordValues(ZvVector& min, ZvVector& max) const
{
    // Reversed start values let the first corner replace both. A degenerate surface has no corners
    // and returns them as they are, min above max.
    min = { kNoExtent, kNoExtent, kNoExtent };
    max = { -kNoExtent, -kNoExtent, -kNoExtent };
    int count = 0;
    ZvVector const* corners = currentCorners(&count);
    for (int k = 0; k < count; ++k) {
        ZvVector const c = corners[k];
        min = { std::min(min.x, c.x), std::min(min.y, c.y), std::min(min.z, c.z) };
        max = { std::max(max.x, c.x), std::max(max.y, c.y), std::max(max.z, c.z) };
    }
}

bool Surface::isPointInTransform(ZvVector p) const
{
    // A flat surface is tested as a box too: with a thin extent of 0.05, points less than 0.026
    // from the plane count as inside.
    ZvVector const l = toLocal(p);
    return std::fabs(l.x) < halfScale.x + kInsideMargin && std::fabs(l.y) < halfScale.y + kInsideMargin
        && std::fabs(l.z) < halfScale.z + kInsideMargin;
}

ZvVector Surface::findClosestPointOnSurfaceToCoord(ZvVector p) const
{
    // Always the box, also when flat: the thin extent clamps to half its size.
    return toWorld(GeometryUtils::findClosestPointOnCuboidToCoordinate(toLocal(p), halfScale));
}

bool Surface::isCoordinateOnFrontSideOfPlane(ZvVector coord, ZvVector normal, ZvVector point) const
{
    // A point in the plane gives 0 and is not in front.
    return dot(coord - point, normal) > 0.0f;
}

// ---- occupancy grid cells

void Surface::resetNumberOfCellsInOccupancy(int capacity)
{
    // Old pointers may remain in the vector, but the zero count hides them from retrieveGridCell.
    // resize writes nullptr just to slots it adds.
    numberOfCellsInOccupancy = 0;
    occupiedCells.resize(std::size_t(std::max(capacity, 0)), nullptr);
}

void Surface::storeOccupiedCell(GridCell* cell)
{
    if (std::size_t(numberOfCellsInOccupancy) >= occupiedCells.size())
        return;
    occupiedCells[std::size_t(numberOfCellsInOccupancy)] = cell;
    ++numberOfCellsInOccupancy;
}

GridCell* Surface::retrieveGridCell(int index) const
{
    if (index < 0 || index >= numberOfCellsInOccupancy)
        return nullptr;
    return occupiedCells[std::size_t(index)];
}

} // namespace ZEV

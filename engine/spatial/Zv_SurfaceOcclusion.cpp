// Visibility and occlusion queries of Surface.
#include <algorithm>
#include <cmath>

#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_Geometry.h"
#include "engine/spatial/Zv_Surface.h"

namespace ZEV {

namespace {

// A box face thinner than this in the view (squared, relative to the
// distance) is seen edge-on and does not count as facing the point.
float const kEdgeOnLimit = 0.0002f;
// Tolerance of the extent test in findLineAndSurfaceIntersectCoord, and also the distance by which
// its hit point is lifted off the plane.
float const kFaceMargin = 0.001f;

// Rotation (Rodrigues) that carries d onto +z; row-major.
void rotationOntoZ(ZvVector d, float len, float* m)
{
    ZvVector k { d.y, -d.x, 0.0f }; // d x z
    if (std::fabs(k.x) < 1e-8f && std::fabs(k.y) < 1e-8f && std::fabs(k.z) < 1e-8f)
        k = { d.z, d.x, d.y }; // d along z: no turn for +z, a half turn about x for -z
    k = k * (1.0f / length(k));
    // For d = (3, 0, 4) and len 5 the axis is (0, -1, 0), c is 0.8 and s is 0.6. The x row then
    // gives 0.8 * 3 - 0.6 * 4 = 0 and the z row 0.6 * 3 + 0.8 * 4 = 5.
    float const c = d.z / len;
    // Rounding can push c * c just above 1; without the clamp the root would be NaN.
    float const s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    float const t = 1.0f - c;
    m[0] = c + t * k.x * k.x;
    m[1] = -s * k.z + t * k.x * k.y;
    m[2] = s * k.y + t * k.x * k.z;
    m[3] = s * k.z + t * k.y * k.x;
    m[4] = c + t * k.y * k.y;
    m[5] = -s * k.x + t * k.y * k.z;
    m[6] = -s * k.y + t * k.z * k.x;
    m[7] = s * k.x + t * k.z * k.y;
    m[8] = c + t * k.z * k.z;
}

// Squared distance of q from the line through c0 and c2 (2D points).
float squaredDistanceFromDiagonal(float const* c0, float const* c2, float const* q)
{
    float const ex = c2[0] - c0[0], ey = c2[1] - c0[1];
    float const lenSq = ex * ex + ey * ey;
    // Coinciding ends, or a NaN length, give distance 0, which the caller's limit test treats as
    // edge-on.
    if (!(lenSq > 0.0f))
        return 0.0f;
    float const crossZ = ex * (q[1] - c0[1]) - ey * (q[0] - c0[0]);
    return crossZ * crossZ / lenSq;
}

ZvVector matrixTimes(float const* m, ZvVector v)
{
    return { m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
             m[6] * v.x + m[7] * v.y + m[8] * v.z };
}

// Undoes matrixTimes when m is a pure rotation, whose transpose is its inverse.
ZvVector transposeTimes(float const* m, ZvVector v)
{
    return { m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
             m[2] * v.x + m[5] * v.y + m[8] * v.z };
}

} // namespace

// The result is a member array that the next call overwrites; entries from *count on may be left
// over from earlier calls. Three slots are enough because a point can be in front of at most one
// of each pair of opposite box faces.
ZvFace** Surface::findFacesFacingPoint_stricter(int* count, ZvVector p)
{
    int found = 0;
    if (shapeKind == kBox) {
        ZvVector const closest = findClosestPointOnSurfaceToCoord(p);
        ZvVector const d = closest - p;
        float const len = length(d);
        // If the closest point is p itself there is no viewing direction, and the box reports no
        // faces.
        if (len > 0.0f) {
            float rotation[9];
            rotationOntoZ(d, len, rotation);
            // The corners seen along d, divided by the distance.
            float projected[16];
            float const invLen = 1.0f / len;
            for (int k = 0; k < 8; ++k) {
                ZvVector r;
                DSP::mmulv(r, rotation, boxCorners[k], 3, 3);
                // The corners are turned about the world origin rather than about p. That shifts
                // all the projected points alike and leaves the distances between them, which are
                // what the test below uses, unchanged.
                projected[2 * k] = r.x * invLen;
                projected[2 * k + 1] = r.y * invLen;
            }
            for (int f = 0; f < 6 && found < kMaxFacingFaces; ++f) {
                ZvFace& face = faces[f];
                if (!(dot(p - face.centre, face.normal) > 0.0f))
                    continue;
                float const* c0 = &projected[2 * face.cornerIndex[0]];
                float const* c1 = &projected[2 * face.cornerIndex[1]];
                float const* c2 = &projected[2 * face.cornerIndex[2]];
                float const* c3 = &projected[2 * face.cornerIndex[3]];
                // Both corners off the diagonal must clear the limit. Its root is about 0.014, so
                // from 10 units away they must appear more than about 0.14 units off the diagonal.
                if (squaredDistanceFromDiagonal(c0, c2, c1) > kEdgeOnLimit
                    && squaredDistanceFromDiagonal(c0, c2, c3) > kEdgeOnLimit)
                    facingFaces[found++] = &face;
            }
        }
    } else if (shapeKind == kFlat) {
        // The two sides share one plane with opposite normals, so at most one faces p, and a point
        // in the plane gets none.
        if (dot(p - faces[6].centre, faces[6].normal) > 0.0f)
            facingFaces[found++] = &faces[6];
        else if (dot(p - faces[7].centre, faces[7].normal) > 0.0f)
            facingFaces[found++] = &faces[7];
    }
    *count = found;
    return facingFaces;
}

bool Surface::findLineAndSurfaceIntersectCoord(ZvVector p0, ZvVector p1, ZvVector normal, ZvVector point,
                                               ZvVector* out) const
{
    // The segment is lengthened by 1 % beyond p1.
    if (!GeometryUtils::findLineAndPlaneIntersectCoord_segment(p0, (p1 - p0) * 1.01f, point, normal, out))
        return false;
    // A hit outside the extents has already been written to out, so out is meaningful only after a
    // true result.
    ZvVector const l = toLocal(*out);
    if (!(std::fabs(l.x) < halfScale.x + kFaceMargin && std::fabs(l.y) < halfScale.y + kFaceMargin
          && std::fabs(l.z) < halfScale.z + kFaceMargin))
        return false;
    *out = *out + normal * kFaceMargin;
    return true;
}

// Null is allowed for out because without needTwo the search returns at the first crossing, before
// out is written.
bool Surface::isHullOccluding(ZvVector a, ZvVector b) { return findHullCrossings(a, b, nullptr, false); }

// Needs two crossed triangles. A segment that ends inside the mesh and crosses one gives true in
// the form above, but false here with out untouched.
bool Surface::isHullOccluding(ZvVector a, ZvVector b, ZvVector* out) { return findHullCrossings(a, b, out, true); }

// Turns the segment parallel to z, so that each triangle needs just a test against the z axis and
// a comparison of heights. The end points are brought into the mesh's unscaled frame, which lets
// the vertices be used as stored.
bool Surface::findHullCrossings(ZvVector a, ZvVector b, ZvVector* out, bool needTwo)
{
    // Both points in the mesh's unscaled frame, expressed on world axes.
    auto toMeshFrame = [this](ZvVector q) {
        ZvVector const d = q - parentCentre;
        ZvVector const l { dot(parentRight, d) / parentScale.x, dot(parentUp, d) / parentScale.y,
                           dot(parentForward, d) / parentScale.z };
        return parentRight * l.x + parentUp * l.y + parentForward * l.z;
    };
    ZvVector const an = toMeshFrame(a);
    ZvVector const bn = toMeshFrame(b);

    // A quaternion that turns the segment's direction onto +z.
    ZvVector const d = bn - an;
    ZvVector k { d.y, -d.x, 0.0f };
    // Nearly along z the cross product is too short to serve as an axis. For +z the angle is 0 and
    // the axis plays no part; for -z the result is a half turn about z, which keeps the segment
    // vertical, and the height test works in either direction.
    if (std::fabs(k.x) + std::fabs(k.y) + std::fabs(k.z) < 0.0001f)
        k = d;
    float const kLen = length(k);
    k = kLen >= 1e-8f ? k * (1.0f / kLen) : ZvVector {};
    float const dLen = length(d);
    float const cosine = dLen > 1e-8f ? d.z / dLen : 0.0f;
    // Half-angle formulas: a segment at right angles to z has cosine 0, so sinHalf and the last
    // component are both about 0.707.
    float const sinHalf = std::sqrt(std::fabs((1.0f - cosine) * 0.5f));
    ZvQuat const q { k.x * sinHalf, k.y * sinHalf, k.z * sinHalf, std::sqrt(std::max(0.0f, (1.0f + cosine) * 0.5f)) };
    float rotation[9];
    rotationMatrix(q, rotation);

    // The segment becomes the vertical line through (ar.x, ar.y), from ar.z to br.z.
    ZvVector const ar = matrixTimes(rotation, an);
    ZvVector const br = matrixTimes(rotation, bn);

    // M = rotation x (columns parentRight, parentUp, parentForward).
    float const axes[9] = { parentRight.x, parentUp.x, parentForward.x, parentRight.y, parentUp.y,
                            parentForward.y, parentRight.z, parentUp.z, parentForward.z };
    // One matrix that takes a stored vertex through the parent axes and the rotation together, so
    // the loop needs a single product per vertex.
    float m[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r * 3 + c] = rotation[r * 3] * axes[c] + rotation[r * 3 + 1] * axes[3 + c]
                + rotation[r * 3 + 2] * axes[6 + c];

    int negX = 0, posX = 0, negY = 0, posY = 0;
    for (int i = 0; i < numMeshVertices; ++i) {
        ZvVector const v { meshVertices[3 * i], meshVertices[3 * i + 1], meshVertices[3 * i + 2] };
        // Moves the segment's line onto the z axis. z is not shifted, so it stays comparable with
        // ar.z and br.z.
        ZvVector const t = matrixTimes(m, v) - ZvVector { ar.x, ar.y, 0.0f };
        meshTransformedVertices[3 * i] = t.x;
        meshTransformedVertices[3 * i + 1] = t.y;
        meshTransformedVertices[3 * i + 2] = t.z;
        // A coordinate of exactly 0 counts for neither side, so a line that merely grazes the
        // mesh's extent is a miss.
        negX += t.x < 0.0f;
        posX += t.x > 0.0f;
        negY += t.y < 0.0f;
        posY += t.y > 0.0f;
    }
    // The line misses the hull's extent.
    if (posY == 0 || negY == 0)
        return false;
    if (posX == 0 || negX == 0)
        return false;

    ZvVector firstCrossing;
    bool haveFirst = false;
    for (int tri = 0; tri < numMeshTriangles; ++tri) {
        float corners[9];
        for (int v = 0; v < 3; ++v) {
            int const index = meshTriangles[3 * tri + v];
            for (int c = 0; c < 3; ++c)
                corners[3 * v + c] = meshTransformedVertices[3 * index + c];
        }
        float z = 0.0f;
        if (!GeometryUtils::isZAxisInside3DTriangle(corners, &z))
            continue;
        // The crossing must lie between the ends with some margin. From ar.z = 0 to br.z = 2, z =
        // 1 gives -1 and counts, while z = 0.0001 gives about -0.0002 and is skipped.
        if (!((ar.z - z) * (br.z - z) + 0.001f < 0.0f))
            continue;
        if (!needTwo)
            return true;

        // The way back to world space: put the line's x and y back, undo m by its transpose, then
        // apply the parent scale, axes and centre. The transpose is the inverse only while the
        // parent axes are orthonormal.
        ZvVector const unit = transposeTimes(m, { ar.x, ar.y, z });
        ZvVector const s { unit.x * parentScale.x, unit.y * parentScale.y, unit.z * parentScale.z };
        ZvVector const crossing = parentCentre + parentRight * s.x + parentUp * s.y + parentForward * s.z;
        if (!haveFirst) {
            firstCrossing = crossing;
            haveFirst = true;
            continue;
        }
        // Reached only with two crossings, so after other outcomes the width and area keep their
        // earlier values.
        calculateOcclusionWidthAndArea(firstCrossing, crossing);
        // Triangle order says nothing about which crossing is nearer to a, so the distances
        // decide; on a tie the second one is returned.
        auto distanceSq = [a](ZvVector p) {
            double const x = double(p.x) - a.x, y = double(p.y) - a.y, zz = double(p.z) - a.z;
            return x * x + y * y + zz * zz;
        };
        *out = distanceSq(firstCrossing) < distanceSq(crossing) ? firstCrossing : crossing;
        return true;
    }
    return false;
}

void Surface::calculateOcclusionWidthAndArea(ZvVector p0, ZvVector p1)
{
    ZvVector const d = p1 - p0;
    occlusionWidth = length(d);
    // With extents (4, 2, 6) and u along right, just the first term below remains and the area is
    // 2 * 6 = 12. Coinciding points give a zero u and so area 0.
    ZvVector const u = occlusionWidth < 1e-8f ? ZvVector {} : d * (1.0f / occlusionWidth);
    // Area of the box projected on a plane across u.
    occlusionArea = std::fabs(scale.y * scale.z * std::fabs(dot(u, right)) + scale.z * scale.x * std::fabs(dot(u, up))
                              + scale.x * scale.y * std::fabs(dot(u, forward)));
}

void Surface::projectCorner(ZvVector corner, ZvVector from, float const* projection, int slot)
{
    // The offset from the viewer with its y and z swapped.
    float const o[3] = { corner.x - from.x, corner.z - from.z, corner.y - from.y };
    // The first row of projection is not read. The viewer lands on the origin, and so does each
    // point along the direction perpendicular to both rows, which is therefore the line being
    // tested. Nothing is divided by depth, so corners behind the viewer project too.
    float const r1 = projection[3] * o[0] + projection[4] * o[1] + projection[5] * o[2];
    float const r2 = projection[6] * o[0] + projection[7] * o[1] + projection[8] * o[2];
    projectedCorners[2 * slot] = r1;
    projectedCorners[2 * slot + 1] = r2;
}

// Overwrites slots 0 to 3 of the shared projectedCorners, so two such queries on one surface must
// not run at the same time.
bool Surface::isProjectedFaceAroundSegment(ZvFace const* face, ZvVector const* corners, ZvVector a,
                                           float const* projection)
{
    for (int k = 0; k < 4; ++k)
        projectCorner(corners[face->cornerIndex[k]], a, projection, k);
    return GeometryUtils::checkIsOriginInside2DShape(projectedCorners, 4);
}

bool Surface::isBoxOccluding(ZvVector a, ZvVector b, float const* projection)
{
    // Has to come first: a degenerate surface has no current corners or faces, and the code below
    // would work on stale ones.
    if (shapeKind == kDegenerate)
        return false;
    bool const isBox = shapeKind == kBox;
    int const firstFace = isBox ? 0 : 6;
    int const endFace = isBox ? 6 : 8;
    // The face plane is moved slightly behind the face before the segment test.
    float const behind = isBox ? 0.01f : 0.00001f;
    ZvVector const* corners = isBox ? boxCorners : flatCorners;
    ZvVector const d = b - a;
    bool anyFacing = false;
    for (int f = firstFace; f < endFace; ++f) {
        ZvFace const& face = faces[f];
        if (!(dot(a - face.centre, face.normal) > 0.0f))
            continue;
        anyFacing = true;
        ZvVector hit;
        // The segment must reach the plane, and its line must pass within the face outline checked
        // below. As the plane lies behind the face, a target b resting on the face is not hidden
        // by it.
        if (!GeometryUtils::findLineAndPlaneIntersectCoord_segment(a, d, face.centre - face.normal * behind,
                                                                   face.normal, &hit))
            continue;
        if (isProjectedFaceAroundSegment(&face, corners, a, projection))
            return true;
    }
    // No face faces a: a lies inside the box (or in the flat surface's plane).
    return !anyFacing;
}

bool Surface::isThereLineOfSightPastFace(ZvVector a, ZvVector b, ZvFace const* face, int numCorners,
                                         float const* projection)
{
    // The clamp keeps the loop within the face's four indices; a null face projects no corners.
    // The loop reads boxCorners, so face has to be one of the box faces 0 to 5.
    int const count = face ? std::min(std::max(numCorners, 0), 4) : 0;
    for (int k = 0; k < count; ++k)
        projectCorner(boxCorners[face->cornerIndex[k]], a, projection, k);
    return !GeometryUtils::checkIsOriginInside2DShape(projectedCorners, count);
}

} // namespace ZEV

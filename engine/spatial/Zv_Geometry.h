#pragma once
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_Types.h"

// Stateless single-precision geometry for the room model. Nothing here
// allocates (except QRDecomposition's constructor), throws during use or
// keeps state between calls. A plane (P, N) passes through P with normal N.
// Every function that returns false leaves its out-arguments unwritten,
// except intersectionOfTwoPlanes, which writes outDirection first.
namespace ZEV {
namespace GeometryUtils {

// One element of a caller-owned array forming a closed ring.
struct PolygonVertex {
    ZvVector position;
    ZvVector edge; // to the next vertex
    PolygonVertex* next = nullptr;
    PolygonVertex* previous = nullptr;
};

// Links the ring and fills every edge; positions are only read.
void setVerticesInPolygon(PolygonVertex* vertices, int count);

// The line is linePoint + mu * lineDirection. The variants differ in the mu
// they accept: a ray (mu >= 0), the segment (0 <= mu <= 1) or any mu.
bool findLineAndPlaneIntersectCoord_directional(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint,
                                                ZvVector planeNormal, ZvVector* out);
bool findLineAndPlaneIntersectCoord_segment(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint,
                                            ZvVector planeNormal, ZvVector* out);
bool findLineAndPlaneIntersectCoord_nonDirectional(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint,
                                                   ZvVector planeNormal, ZvVector* out);
bool findLineAndPlaneIntersectCoord_getMu(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint,
                                          ZvVector planeNormal, ZvVector* out, float* mu);

// outDirection is N1 x N2 (not normalised), written even for parallel planes.
bool intersectionOfTwoPlanes(ZvVector p1, ZvVector n1, ZvVector p2, ZvVector n2, ZvVector* outPoint,
                             ZvVector* outDirection);
bool intersectionOfThreePlanes(ZvVector p1, ZvVector n1, ZvVector p2, ZvVector n2, ZvVector p3, ZvVector n3,
                               ZvVector* out);

// Foot of the perpendicular from (x2, y2) onto the line through (x1, y1) and (x3, y3).
bool baseOf2Dtriangle(float x1, float y1, float x2, float y2, float x3, float y3, float* outX, float* outY);

// Crossing count of the positive y half-axis by the polygon's edges (x, y pairs).
// Edges with an end exactly on the y axis never count.
bool checkIsOriginInside2DShape(float const* polygon, int vertexCount);

// Whether the z axis pierces the xy projection of the triangle (nine floats);
// outZ receives the height where it does. The boundary counts as inside.
bool isZAxisInside3DTriangle(float const* triangle, float* outZ);

// Row-major 2x2 inverse; a determinant below 1e-8 in magnitude gives {100, -100, -100, 100}.
void calculate2x2inverse(float const* in, float* out);
void transpose3x3(float* matrix);

// Mirror image of coord in the plane (planeNormal must have unit length).
ZvVector reflectCoordOverPlane(ZvVector coord, ZvVector planeNormal, ZvVector planePoint);

// Clamps a point in the box's own frame to the box centred on the origin.
ZvVector findClosestPointOnCuboidToCoordinate(ZvVector point, ZvVector halfExtents);

// Householder QR of a rows x cols matrix (rows >= cols >= 1): a = q * r with
// q (rows x cols) having orthonormal columns and r (cols x cols) upper
// triangular. All matrices are row-major; process allocates nothing.
class QRDecomposition {
public:
    // Throws std::invalid_argument unless rows >= cols >= 1.
    QRDecomposition(int rows, int cols);

    void process(float const* a, float* q, float* r);

private:
    int rows_;
    int cols_;
    FloatBuffer v_;      // the current reflector, rows floats
    FloatBuffer Qtotal_; // product of the reflectors, rows x rows
    FloatBuffer Adash_;  // working matrix, rows x cols
};

} // namespace GeometryUtils
} // namespace ZEV

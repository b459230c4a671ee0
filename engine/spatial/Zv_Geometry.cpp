/*
 * Solves the line, plane, polygon and small matrix problems of the room model, and factors
 * matrices with Householder reflections. The four line-and-plane functions all forward to
 * intersectLineAndPlane and differ only in the range of mu they accept and in whether mu is handed
 * back. isZAxisInside3DTriangle gets its weights from two calls of calculate2x2inverse. A
 * QRDecomposition overwrites its three work buffers on each process call, so one object must not
 * run two calls at once.
 */
#include "engine/spatial/Zv_Geometry.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Zv_QuatMath.h"

namespace ZEV {
namespace GeometryUtils {

namespace {

// An absolute limit, so its meaning depends on vector lengths: scaling a direction or normal
// scales the value tested against it.
float const kParallelLimit = 1e-8f;

enum class MuRange { ray, segment, any };

// Puts the line into the plane equation and solves for mu. From (0,0,2) along (0,0,-4) to the
// plane z = 0 with normal (0,0,1), den is -4 and mu is -2 / -4 = 0.5, which all three ranges
// accept.
bool intersectLineAndPlane(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint, ZvVector planeNormal,
                           MuRange range, ZvVector* out, float* muOut)
{
    float const den = dot(lineDirection, planeNormal);
    if (std::fabs(den) < kParallelLimit)
        return false;
    float const mu = dot(planePoint - linePoint, planeNormal) / den;
    // Written as a negated comparison so that a NaN mu is rejected too.
    if (range != MuRange::any && !(mu >= 0.0f))
        return false;
    if (range == MuRange::segment && !(mu <= 1.0f))
        return false;
    *out = linePoint + lineDirection * mu;
    if (muOut)
        *muOut = mu;
    return true;
}

} // namespace

void setVerticesInPolygon(PolygonVertex* vertices, int count)
{
    // The modulo closes the ring, and adding count first keeps the operand from going negative at
    // i = 0. The links point into the array itself, so they dangle if it is moved. A single vertex
    // links to itself with a zero edge.
    for (int i = 0; i < count; ++i) {
        PolygonVertex& v = vertices[i];
        PolygonVertex* next = &vertices[(i + 1) % count];
        v.edge = next->position - v.position;
        v.next = next;
        v.previous = &vertices[(i - 1 + count) % count];
    }
}

bool findLineAndPlaneIntersectCoord_directional(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint,
                                                ZvVector planeNormal, ZvVector* out)
{
    return intersectLineAndPlane(linePoint, lineDirection, planePoint, planeNormal, MuRange::ray, out, nullptr);
}

bool findLineAndPlaneIntersectCoord_segment(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint,
                                            ZvVector planeNormal, ZvVector* out)
{
    return intersectLineAndPlane(linePoint, lineDirection, planePoint, planeNormal, MuRange::segment, out, nullptr);
}

bool findLineAndPlaneIntersectCoord_nonDirectional(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint,
                                                   ZvVector planeNormal, ZvVector* out)
{
    return intersectLineAndPlane(linePoint, lineDirection, planePoint, planeNormal, MuRange::any, out, nullptr);
}

bool findLineAndPlaneIntersectCoord_getMu(ZvVector linePoint, ZvVector lineDirection, ZvVector planePoint,
                                          ZvVector planeNormal, ZvVector* out, float* mu)
{
    return intersectLineAndPlane(linePoint, lineDirection, planePoint, planeNormal, MuRange::any, out, mu);
}

bool intersectionOfTwoPlanes(ZvVector p1, ZvVector n1, ZvVector p2, ZvVector n2, ZvVector* outPoint,
                             ZvVector* outDirection)
{
    ZvVector const d = cross(n1, n2);
    *outDirection = d;
    ZvVector const w = cross(n1, d); // inside plane 1, across the common line
    // Equals minus the squared length of n1 x n2. For unit normals that is the squared sine of the
    // angle, so planes within about 1e-4 radians count as parallel.
    float const den = dot(w, n2);
    if (std::fabs(den) < kParallelLimit)
        return false;
    *outPoint = p1 + w * (dot(p2 - p1, n2) / den);
    return true;
}

bool intersectionOfThreePlanes(ZvVector p1, ZvVector n1, ZvVector p2, ZvVector n2, ZvVector p3, ZvVector n3,
                               ZvVector* out)
{
    ZvVector const d = cross(n1, n2);
    ZvVector const w = cross(n1, d);
    float const den1 = dot(w, n2);
    if (std::fabs(den1) < kParallelLimit)
        return false;
    // Zero when the third plane runs parallel to the common line of the first two, which leaves no
    // single meeting point.
    float const den2 = dot(d, n3);
    if (std::fabs(den2) < kParallelLimit)
        return false;
    // Moving along w stays in plane 1 until plane 2 is met; the next step along d then stays in
    // both planes until it meets the third.
    ZvVector const onLine = p1 + w * (dot(p2 - p1, n2) / den1);
    *out = onLine + d * (dot(p3 - onLine, n3) / den2);
    return true;
}

bool baseOf2Dtriangle(float x1, float y1, float x2, float y2, float x3, float y3, float* outX, float* outY)
{
    // (nx, ny) is perpendicular to the line through points 1 and 3. For (0,0), (4,0) and point 2
    // at (1,3) it is (0,4), s is 16 and t is -12 / 16 = -0.75, giving the foot (1,0).
    float const nx = y1 - y3;
    float const ny = x3 - x1;
    float const s = nx * nx + ny * ny;
    if (!(s > kParallelLimit))
        return false;
    float const t = ((x1 - x2) * nx + (y1 - y2) * ny) / s;
    *outX = x2 + t * nx;
    *outY = y2 + t * ny;
    return true;
}

bool checkIsOriginInside2DShape(float const* polygon, int vertexCount)
{
    if (vertexCount < 1)
        return false;
    int crossings = 0;
    for (int i = 0; i < vertexCount; ++i) {
        int const j = (i + 1) % vertexCount;
        float const xi = polygon[2 * i], yi = polygon[2 * i + 1];
        float const xj = polygon[2 * j], yj = polygon[2 * j + 1];
        if (!(xi * xj < 0.0f) || (yi < 0.0f && yj < 0.0f))
            continue;
        // The ends have x of opposite sign here, so the divisor cannot be zero. The edge from
        // (-1,1) to (3,5) crosses at 1 + 4 * -1 / -4 = 2.
        float const y0 = yi + (yj - yi) * xi / (xi - xj);
        if (y0 > 0.0f)
            ++crossings;
    }
    return (crossings & 1) != 0;
}

void calculate2x2inverse(float const* in, float* out)
{
    float const det = in[0] * in[3] - in[1] * in[2];
    if (std::fabs(det) < kParallelLimit) {
        out[0] = 100.0f;
        out[1] = -100.0f;
        out[2] = -100.0f;
        out[3] = 100.0f;
        return;
    }
    // Copied before the writes, so in and out may be the same array.
    float const a = in[0], b = in[1], c = in[2], d = in[3];
    out[0] = d / det;
    out[1] = -b / det;
    out[2] = -c / det;
    out[3] = a / det;
}

bool isZAxisInside3DTriangle(float const* t, float* outZ)
{
    float const x0 = t[0], y0 = t[1], z0 = t[2];
    float const x1 = t[3], y1 = t[4], z1 = t[5];
    float const x2 = t[6], y2 = t[7], z2 = t[8];
    float inv[4];

    // Barycentric weights of the origin with vertex 2 as the base...
    float const m2[4] = { x0 - x2, x1 - x2, y0 - y2, y1 - y2 };
    // Solves l0 (v0 - v2) + l1 (v1 - v2) = -v2 in xy. For (-1,-1,0), (1,-1,0), (0,1,6) both
    // weights are 0.25 and outZ becomes 6 - 1.5 - 1.5 = 3. When the inverse falls back to its
    // constants, l0 and l1 are opposite numbers, so the triangle is rejected unless both are zero.
    calculate2x2inverse(m2, inv);
    float const l0 = inv[0] * -x2 + inv[1] * -y2;
    float const l1 = inv[2] * -x2 + inv[3] * -y2;
    if (l0 < 0.0f || l1 < 0.0f)
        return false;

    // ...and with vertex 1 as the base, which checks the third weight.
    float const m1[4] = { x0 - x1, x2 - x1, y0 - y1, y2 - y1 };
    calculate2x2inverse(m1, inv);
    float const k0 = inv[0] * -x1 + inv[1] * -y1;
    float const k2 = inv[2] * -x1 + inv[3] * -y1;
    if (k0 < 0.0f || k2 < 0.0f)
        return false;

    *outZ = z2 + l0 * (z0 - z2) + l1 * (z1 - z2);
    return true;
}

void transpose3x3(float* m)
{
    float t = m[1];
    m[1] = m[3];
    m[3] = t;
    t = m[2];
    m[2] = m[6];
    m[6] = t;
    t = m[5];
    m[5] = m[7];
    m[7] = t;
}

ZvVector reflectCoordOverPlane(ZvVector coord, ZvVector planeNormal, ZvVector planePoint)
{
    // The dot product is the signed distance to the plane, and doubling it lands on the far side:
    // z = 3 over the plane z = 1 moves by -4 to -1. A normal of length L would scale the move by L
    // squared.
    return coord + planeNormal * (2.0f * dot(planePoint - coord, planeNormal));
}

ZvVector findClosestPointOnCuboidToCoordinate(ZvVector point, ZvVector halfExtents)
{
    // Each axis is clamped alone, so a point inside the box comes back unchanged instead of moving
    // to a face.
    auto clampAxis = [](float p, float h) {
        if (std::fabs(p) < h)
            return p;
        return p > 0.0f ? h : -h;
    };
    return { clampAxis(point.x, halfExtents.x), clampAxis(point.y, halfExtents.y),
             clampAxis(point.z, halfExtents.z) };
}

// ---- QR

namespace {
// Runs in the initialiser of rows_, the first member, so bad sizes throw before the buffers are
// sized from them.
int checkedRows(int rows, int cols)
{
    if (cols < 1 || rows < cols)
        throw std::invalid_argument("QRDecomposition needs rows >= cols >= 1");
    return rows;
}
} // namespace

QRDecomposition::QRDecomposition(int rows, int cols)
    : rows_(checkedRows(rows, cols))
    , cols_(cols)
    , v_(rows)
    , Qtotal_(rows * rows)
    , Adash_(rows * cols)
{
}

void QRDecomposition::process(float const* a, float* q, float* r)
{
    int const m = rows_;
    int const n = cols_;
    float* A = Adash_.get();
    float* Q = Qtotal_.get();
    float* v = v_.get();

    // The input is read only here, so q or r may share its memory, though not each other's.
    for (int i = 0; i < m * n; ++i)
        A[i] = a[i];
    for (int i = 0; i < m * m; ++i)
        Q[i] = 0.0f;
    for (int i = 0; i < m; ++i)
        Q[i * m + i] = 1.0f;

    // Step k zeroes column k below the diagonal with the reflector
    // H = I - 2 v v^T / (v^T v), applied to A from the left and to Q from the right.
    for (int k = 0; k < n && k < m - 1; ++k) {
        int const len = m - k;
        double normSq = 0.0;
        for (int i = 0; i < len; ++i) {
            v[i] = A[(k + i) * n + k];
            normSq += double(v[i]) * v[i];
        }
        // A column that is already zero has no reflector; skipping it leaves A and Q valid.
        if (normSq == 0.0)
            continue;
        double const norm = std::sqrt(normSq);
        // Reflect onto -sign(x0) * |x| so that v0 never suffers cancellation.
        double const alpha = v[0] >= 0.0f ? -norm : norm;
        // For the column (3,4) alpha is -5, v becomes (8,4) and scale is 2 / 80 = 0.025. Diagonal
        // entries of r can therefore be negative.
        v[0] = float(double(v[0]) - alpha);
        double vv = 0.0;
        for (int i = 0; i < len; ++i)
            vv += double(v[i]) * v[i];
        if (vv == 0.0)
            continue;
        double const scale = 2.0 / vv;

        // Starts after column k, whose result is known and is stored below as alpha and exact
        // zeros, free of rounding residue.
        for (int j = k + 1; j < n; ++j) {
            double s = 0.0;
            for (int i = 0; i < len; ++i)
                s += double(v[i]) * A[(k + i) * n + j];
            s *= scale;
            for (int i = 0; i < len; ++i)
                A[(k + i) * n + j] = float(A[(k + i) * n + j] - s * v[i]);
        }
        A[k * n + k] = float(alpha);
        for (int i = 1; i < len; ++i)
            A[(k + i) * n + k] = 0.0f;

        // Multiplying from the right builds H0 H1 ... in order, which is what makes Q times the
        // reduced A equal the input. Only columns k and up change.
        for (int row = 0; row < m; ++row) {
            double s = 0.0;
            for (int i = 0; i < len; ++i)
                s += double(Q[row * m + k + i]) * v[i];
            s *= scale;
            for (int i = 0; i < len; ++i)
                Q[row * m + k + i] = float(Q[row * m + k + i] - s * v[i]);
        }
    }

    // The first n columns of Q suffice, since the others would only meet zero rows of the reduced
    // matrix.
    for (int row = 0; row < m; ++row)
        for (int c = 0; c < n; ++c)
            q[row * n + c] = Q[row * m + c];
    for (int row = 0; row < n; ++row)
        for (int c = 0; c < n; ++c)
            r[row * n + c] = c < row ? 0.0f : A[row * n + c];
}

} // namespace GeometryUtils
} // namespace ZEV

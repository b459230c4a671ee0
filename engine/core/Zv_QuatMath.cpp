/*
 * Computes products, rotations and conversions for vectors and for quaternions held as (x, y, z,
 * w), scalar last. rotate and rotateInverse are built from multiply and conjugate, while
 * rotationMatrix, forwardOf and upOf use the same product already expanded for a unit quaternion,
 * so the two groups agree only when q is normalised. No state is kept between calls.
 */
#include "engine/core/Zv_QuatMath.h"

#include <cmath>

namespace ZEV {

ZvVector cross(ZvVector const& a, ZvVector const& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

float dot(ZvVector const& a, ZvVector const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
ZvVector operator+(ZvVector const& a, ZvVector const& b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
ZvVector operator-(ZvVector const& a, ZvVector const& b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
ZvVector operator*(ZvVector const& a, float s) { return { a.x * s, a.y * s, a.z * s }; }
float length(ZvVector const& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The order matters: rotating by multiply(p, q) turns the vector by q first and then by p.
ZvQuat multiply(ZvQuat const& p, ZvQuat const& q)
{
    ZvVector const pv { p.x, p.y, p.z };
    ZvVector const qv { q.x, q.y, q.z };
    ZvVector const c = cross(pv, qv);
    return {
        p.w * q.x + q.w * p.x + c.x,
        p.w * q.y + q.w * p.y + c.y,
        p.w * q.z + q.w * p.z + c.z,
        p.w * q.w - dot(pv, qv),
    };
}

ZvQuat conjugate(ZvQuat const& q) { return { -q.x, -q.y, -q.z, q.w }; }

// The conjugate stands in for the inverse, so q must have unit length; a q of length 2 would also
// scale the vector by 4.
ZvVector rotate(ZvQuat const& q, ZvVector const& v)
{
    ZvQuat const r = multiply(multiply(q, { v.x, v.y, v.z, 0.0f }), conjugate(q));
    return { r.x, r.y, r.z };
}

ZvVector rotateInverse(ZvQuat const& q, ZvVector const& v)
{
    ZvQuat const r = multiply(multiply(conjugate(q), { v.x, v.y, v.z, 0.0f }), q);
    return { r.x, r.y, r.z };
}

bool normalise(ZvQuat& q)
{
    double const norm = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    // The isfinite test is needed for NaN too, because NaN < 1e-6 is false.
    if (!std::isfinite(norm) || norm < 1e-6)
        return false;
    q = { float(q.x / norm), float(q.y / norm), float(q.z / norm), float(q.w / norm) };
    return true;
}

// Assumes a unit q. A quarter turn about Y, (0, 0.7071, 0, 0.7071), gives m[2] = 1 and m[6] = -1,
// so forward ends up on +x.
void rotationMatrix(ZvQuat const& q, float m[9])
{
    float const x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y - z * w);
    m[2] = 2.0f * (x * z + y * w);
    m[3] = 2.0f * (x * y + z * w);
    m[4] = 1.0f - 2.0f * (x * x + z * z);
    m[5] = 2.0f * (y * z - x * w);
    m[6] = 2.0f * (x * z - y * w);
    m[7] = 2.0f * (y * z + x * w);
    m[8] = 1.0f - 2.0f * (x * x + y * y);
}

// Third column of rotationMatrix, without building the other six elements.
ZvVector forwardOf(ZvQuat const& q)
{
    return { 2.0f * (q.x * q.z + q.y * q.w), 2.0f * (q.y * q.z - q.x * q.w), 1.0f - 2.0f * (q.x * q.x + q.y * q.y) };
}

ZvVector upOf(ZvQuat const& q)
{
    return { 2.0f * (q.x * q.y - q.z * q.w), 1.0f - 2.0f * (q.x * q.x + q.z * q.z), 2.0f * (q.y * q.z + q.x * q.w) };
}

namespace {
// ½·√max(0, s) in double, stored as float.
float halfRoot(double s) { return float(0.5 * std::sqrt(s > 0.0 ? s : 0.0)); }
} // namespace

ZvQuat quatFromForwardUp(ZvVector const& f, ZvVector const& u)
{
    // Right is up × forward in this frame: +y × +z gives +x.
    ZvVector const r = cross(u, f);
    double const rx = r.x, uy = u.y, fz = f.z;
    ZvQuat q;
    // The diagonal of the rotation matrix gives the magnitudes, since 1 + rx + uy + fz = 4w². The
    // identity gives halfRoot(4) = 1 for w and 0 for the rest; halfRoot clamps sums that rounding
    // leaves slightly negative.
    q.w = halfRoot(1.0 + rx + uy + fz);
    // With w taken as non-negative, the off-diagonal differences carry the signs: u.z - f.y equals
    // 4xw, and the next two lines do the same for y and z.
    q.x = std::copysign(halfRoot(1.0 + rx - uy - fz), u.z - f.y);
    q.y = std::copysign(halfRoot(1.0 - rx + uy - fz), f.x - r.z);
    q.z = std::copysign(halfRoot(1.0 - rx - uy + fz), r.y - u.x);
    return q;
}

ZvQuat quatFromEuler(ZvVector const& e)
{
    float const toRad = 0.017453292f;
    return quatFromEulerRadians(e.x * toRad, e.y * toRad, e.z * toRad);
}

// A vector is rolled first, then pitched, then yawed. A yaw of 90 degrees alone gives (0, 0.7071,
// 0, 0.7071).
ZvQuat quatFromEulerRadians(float pitch, float yaw, float roll)
{
    float const sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
    float const sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    float const sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    return {
        sp * cy * cr + cp * sy * sr,
        cp * sy * cr - sp * cy * sr,
        cp * cy * sr - sp * sy * cr,
        cp * cy * cr + sp * sy * sr,
    };
}

// Azimuth is 0 on +z and grows towards +x, so (1, 0, 0) gives 90 degrees. Elevation stays within
// ±90 because the horizontal length passed to atan2 is never negative.
Aed toAed(ZvVector const& p)
{
    float const toDeg = 180.0f / 3.1415927f;
    Aed a;
    a.azimuth = std::atan2(p.x, p.z) * toDeg;
    a.elevation = std::atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z)) * toDeg;
    a.distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return a;
}

ZvVector fromAed(Aed const& aed)
{
    float const toRad = 3.1415927f / 180.0f;
    float const a = aed.azimuth * toRad, e = aed.elevation * toRad, d = aed.distance;
    return { d * std::cos(e) * std::sin(a), d * std::sin(e), d * std::cos(e) * std::cos(a) };
}

} // namespace ZEV

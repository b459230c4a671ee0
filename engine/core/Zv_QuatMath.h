#pragma once
#include "engine/core/Zv_Types.h"

// Vector and quaternion operations of the engine frame. Everything is in
// single precision except quatFromForwardUp, whose roots are taken in double.
namespace ZEV {

ZvVector cross(ZvVector const& a, ZvVector const& b);
float dot(ZvVector const& a, ZvVector const& b);
ZvVector operator+(ZvVector const& a, ZvVector const& b);
ZvVector operator-(ZvVector const& a, ZvVector const& b);
ZvVector operator*(ZvVector const& a, float s);
float length(ZvVector const& v);

// Scales q to unit length (the norm is taken in double, so huge components
// do not overflow); false, q unchanged, when the norm is not finite or
// below 1e-6. A unit quaternion comes back within float rounding.
bool normalise(ZvQuat& q);

// Hamilton product p ⊗ q.
ZvQuat multiply(ZvQuat const& p, ZvQuat const& q);
ZvQuat conjugate(ZvQuat const& q);

// v' = q ⊗ (v, 0) ⊗ q*.
ZvVector rotate(ZvQuat const& q, ZvVector const& v);
// v' = q* ⊗ (v, 0) ⊗ q: a world vector seen from a listener rotated by q.
ZvVector rotateInverse(ZvQuat const& q, ZvVector const& v);

// Row-major 3x3 rotation matrix; its columns are the rotated right, up, forward.
void rotationMatrix(ZvQuat const& q, float out[9]);
ZvVector forwardOf(ZvQuat const& q);
ZvVector upOf(ZvQuat const& q);

// Not normalised; neither input needs to be.
ZvQuat quatFromForwardUp(ZvVector const& forward, ZvVector const& up);
// e.x pitch (about X), e.y yaw (about Y), e.z roll (about Z), degrees.
ZvQuat quatFromEuler(ZvVector const& eulerDegrees);
// The same rotation, qY(yaw) ⊗ qX(pitch) ⊗ qZ(roll), from radians.
ZvQuat quatFromEulerRadians(float pitch, float yaw, float roll);

// Position in the listener's frame to azimuth/elevation (degrees) and distance.
Aed toAed(ZvVector const& p);
ZvVector fromAed(Aed const& aed);

} // namespace ZEV

#pragma once
#include <vector>

// The two geodesic grids: the 42 and 162 vertices of an icosahedron (a vertex
// at the top) subdivided once or twice by normalised edge midpoints. The
// tables are computed once, on first use, and never written afterwards.
//
// Vertices run in rings from the top (phi = 0) to the bottom, each ring in
// increasing theta; theta is the azimuth from +y towards +x, phi the polar
// angle from +z, and the poles carry theta = pi/2. Every theta, phi, x, y and
// z is the float nearest to its value rounded to five significant digits.
//
// The harmonic matrices hold the real SN3D spherical harmonics (ACN order, no
// Condon-Shortley phase) at each vertex taking theta as the ambiX azimuth, so
// ACN 1 is sin(theta)·sin(phi). Because theta turns towards +x (right) while
// the ambiX azimuth turns left, these matrices are mirrored left-right against
// the xyz table; nothing else in the engine reads them, and they are kept in
// this convention on purpose.
namespace ZEV {

struct GeodesicGrid {
    int numVertices = 0;
    std::vector<float> thetaPhi;       // (theta, phi) per vertex, radians
    std::vector<float> xyz;            // (sin t·sin p, cos t·sin p, cos p) per vertex
    std::vector<float> harmonics2;     // vertex-major, 9 per vertex
    std::vector<float> harmonics3;     // vertex-major, 16 per vertex
    std::vector<float> pseudoInverse2; // channel-major, 9 rows of numVertices
    std::vector<float> pseudoInverse3; // channel-major, 16 rows of numVertices

    std::vector<float> const& harmonics(int order) const { return order == 3 ? harmonics3 : harmonics2; }
    std::vector<float> const& pseudoInverse(int order) const { return order == 3 ? pseudoInverse3 : pseudoInverse2; }
};

GeodesicGrid const& geodesicGrid42();
GeodesicGrid const& geodesicGrid162();

// The tables under their table names (filled when the library loads).
extern float const* const kIco42TP;
extern float const* const kIco42xyz;
extern float const* const kIco42SH2OA;
extern float const* const kIco42SH3OA;
extern float const* const kIco42PI2OA;
extern float const* const kIco42PI3OA;
extern float const* const kIco162TP;
extern float const* const kIco162xyz;
extern float const* const kIco162SH2OA;
extern float const* const kIco162SH3OA;
extern float const* const kIco162PI2OA;
extern float const* const kIco162PI3OA;

extern float const* const kIco42ThetaPhiInterleved;
extern float const* const kIco42XYZInterleved;
extern float const* const kIco42SphHm2OA;
extern float const* const kIco42SphHm3OA;
extern float const* const kIco42PseudInv2OA;
extern float const* const kIco42PseudInv3OA;
extern float const* const kIco162ThetaPhiInterleved;
extern float const* const kIco162XYZInterleved;
extern float const* const kIco162SphHm2OA;
extern float const* const kIco162SphHm3OA;
extern float const* const kIco162PseudInv2OA;
extern float const* const kIco162PseudInv3OA;

} // namespace ZEV

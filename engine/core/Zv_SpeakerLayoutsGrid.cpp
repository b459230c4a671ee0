/*
 * Generates the 42- and 162-direction geodesic grids at run time. An icosahedron is subdivided
 * once or twice, its vertices become sorted angles rounded to five digits, and the harmonic
 * matrices of orders 2 and 3 and their pseudo-inverses are computed from those rounded angles.
 * buildGrid runs the steps in this order because each reads the result of the one before. Each
 * grid is built once as a function-local static, and the exported pointers refer to its vectors.
 */
#include "engine/core/Zv_SpeakerLayoutsGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "engine/core/Zv_AmbiCoefGenerator.h"

namespace ZEV {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Vec3 = std::array<double, 3>;
using Face = std::array<int, 3>;

// Needs a non-zero vector. The midpoint sums passed in qualify, because no edge joins two opposite
// vertices.
Vec3 normalised(Vec3 const& v)
{
    double const n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return { v[0] / n, v[1] / n, v[2] / n };
}

// Inverse of toThetaPhi away from the poles: theta = phi = pi/2 gives +x.
Vec3 fromThetaPhi(double theta, double phi)
{
    return { std::sin(theta) * std::sin(phi), std::cos(theta) * std::sin(phi), std::cos(phi) };
}

// Top vertex, a ring of five at theta 18 + 72k degrees, a ring of five at
// 54 + 72k degrees, bottom vertex; twenty faces.
void buildIcosahedron(std::vector<Vec3>& vertices, std::vector<Face>& faces)
{
    // A polar angle of atan(2), about 63.43 degrees, makes all edges of the solid equally long.
    double const ringPhi = std::atan(2.0);
    vertices.push_back({ 0.0, 0.0, 1.0 });
    for (int k = 0; k < 5; ++k)
        vertices.push_back(fromThetaPhi((18.0 + 72.0 * k) * kPi / 180.0, ringPhi));
    for (int k = 0; k < 5; ++k)
        vertices.push_back(fromThetaPhi((54.0 + 72.0 * k) * kPi / 180.0, kPi - ringPhi));
    vertices.push_back({ 0.0, 0.0, -1.0 });

    // Vertices 1 to 5 form the upper ring and 6 to 10 the lower one. The modulo closes the rings:
    // upper(5) is 1 and lower(5) is 6.
    auto upper = [](int k) { return 1 + k % 5; };
    auto lower = [](int k) { return 6 + k % 5; };
    // Each k adds one top face, two faces of the middle band and one bottom face. lower(k), at 54
    // + 72k degrees, lies midway between upper(k) and upper(k + 1), which is why those three form
    // a face.
    for (int k = 0; k < 5; ++k) {
        faces.push_back({ 0, upper(k), upper(k + 1) });
        faces.push_back({ upper(k), upper(k + 1), lower(k) });
        faces.push_back({ upper(k + 1), lower(k), lower(k + 1) });
        faces.push_back({ lower(k), lower(k + 1), 11 });
    }
}

// Splits every face into four at the normalised midpoints of its edges.
void subdivide(std::vector<Vec3>& vertices, std::vector<Face>& faces)
{
    // Two faces share each edge, so its midpoint is looked up by the ordered index pair and
    // created once. This gives 12 + 30 = 42 vertices and then 42 + 120 = 162; without it the
    // shared points would be duplicated.
    std::map<std::pair<int, int>, int> midpoints;
    auto midpoint = [&](int a, int b) {
        auto const key = std::make_pair(std::min(a, b), std::max(a, b));
        auto const found = midpoints.find(key);
        if (found != midpoints.end())
            return found->second;
        // p and q refer into vertices and are invalid once push_back reallocates it, so they are
        // used only to form its argument.
        Vec3 const& p = vertices[a];
        Vec3 const& q = vertices[b];
        vertices.push_back(normalised({ p[0] + q[0], p[1] + q[1], p[2] + q[2] }));
        int const index = int(vertices.size()) - 1;
        midpoints.emplace(key, index);
        return index;
    };
    std::vector<Face> finer;
    for (Face const& f : faces) {
        int const ab = midpoint(f[0], f[1]);
        int const bc = midpoint(f[1], f[2]);
        int const ca = midpoint(f[2], f[0]);
        // Three corner faces and the centre one replace f, taking 20 faces to 80 and then 320.
        finer.push_back({ f[0], ab, ca });
        finer.push_back({ f[1], bc, ab });
        finer.push_back({ f[2], ca, bc });
        finer.push_back({ ab, bc, ca });
    }
    faces.swap(finer);
}

// The float nearest to v rounded to five significant digits (arithmetic
// rather than text so that no locale is involved).
float fiveDigits(double v)
{
    // The logarithm of 0 is minus infinity, so 0 cannot go through the scaling below.
    if (v == 0.0)
        return 0.0f;
    // The unit is the place value of the fifth significant digit. For pi it is 1e-4, giving
    // 3.1416; for 0.012345678 it is 1e-6, giving 0.012346.
    double const unit = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 4.0);
    return float(std::round(v / unit) * unit);
}

struct Direction {
    double theta;
    double phi;
};

// theta in [0, 2pi) from +y towards +x, phi from +z; the poles get pi/2.
Direction toThetaPhi(Vec3 const& v)
{
    double const tiny = 1e-9;
    // Rounding can leave the component slightly beyond ±1, where acos would return NaN.
    double phi = std::acos(std::max(-1.0, std::min(1.0, v[2])));
    double theta = std::atan2(v[0], v[1]);
    if (theta < -tiny)
        theta += 2.0 * kPi;
    // A tiny negative angle is noise around 0. Adding a full turn to it would move the vertex from
    // the start of its ring to the end.
    if (theta < 0.0)
        theta = 0.0;
    // At the poles x and y are zero or rounding noise, so the angle from atan2 carries no meaning
    // and a fixed one is used.
    if (phi < tiny || phi > kPi - tiny)
        theta = kPi / 2.0;
    return { theta, phi };
}

// Rings from the top, each in increasing theta.
std::vector<Direction> sortedDirections(std::vector<Vec3> const& vertices)
{
    std::vector<Direction> directions;
    for (Vec3 const& v : vertices)
        directions.push_back(toThetaPhi(v));
    std::sort(directions.begin(), directions.end(), [](Direction const& a, Direction const& b) {
        // Comparing phi in whole millionths of a radian puts vertices that differ only by rounding
        // into the same ring. Integer keys also keep the ordering consistent, as std::sort
        // requires; a comparison with a tolerance would not be transitive.
        long long const ringA = std::llround(a.phi * 1e6), ringB = std::llround(b.phi * 1e6);
        return ringA != ringB ? ringA < ringB : a.theta < b.theta;
    });
    return directions;
}

// Vertex-major harmonic matrix of an ambiX order at the tabulated directions.
std::vector<float> harmonicMatrix(std::vector<float> const& thetaPhi, int numVertices, int order)
{
    // An order other than 3 selects the second-order format.
    AMBI::AmbiCoefGenerator generator(order == 3 ? AmbisonicsFormat::AmbiX3rd : AmbisonicsFormat::AmbiX2nd);
    int const numChannels = generator.getNumberOfHarmonics();
    std::vector<float> matrix(std::size_t(numVertices) * numChannels);
    for (int v = 0; v < numVertices; ++v) {
        double theta = thetaPhi[2 * v], phi = thetaPhi[2 * v + 1];
        // The bottom vertex's five-digit phi lies just beyond pi; the generator
        // expects 0..pi, so pass the same point with the polar angle folded back.
        if (phi > kPi) {
            // The rounded 3.1416 becomes about 3.141585, and the half turn added to theta keeps
            // the direction the same.
            phi = 2.0 * kPi - phi;
            theta += kPi;
        }
        generator.setThetaPhi(float(theta), float(phi));
        std::copy_n(generator.getGains(), numChannels, matrix.begin() + std::size_t(v) * numChannels);
    }
    return matrix;
}

// Moore-Penrose pseudo-inverse (H^T H)^-1 H^T of a full-column-rank
// vertex-major matrix, in double through a Cholesky factor; channel-major.
std::vector<float> pseudoInverse(std::vector<float> const& h, int numVertices, int numChannels)
{
    int const c = numChannels;
    // The normal matrix H^T H is only 9 x 9 or 16 x 16, however many vertices there are.
    std::vector<double> gram(std::size_t(c) * c, 0.0);
    for (int v = 0; v < numVertices; ++v)
        for (int i = 0; i < c; ++i)
            for (int j = 0; j < c; ++j)
                gram[i * c + j] += double(h[v * c + i]) * double(h[v * c + j]);

    // gram = L L^T, L stored in the lower triangle.
    for (int j = 0; j < c; ++j) {
        // What remains of the diagonal after the earlier columns are removed. It is positive only
        // when H has full column rank; otherwise the root or the divisions by it break down. For
        // gram rows (4, 2) and (2, 5), L has rows (2, 0) and (1, 2).
        double d = gram[j * c + j];
        for (int k = 0; k < j; ++k)
            d -= gram[j * c + k] * gram[j * c + k];
        gram[j * c + j] = std::sqrt(d);
        for (int i = j + 1; i < c; ++i) {
            double s = gram[i * c + j];
            for (int k = 0; k < j; ++k)
                s -= gram[i * c + k] * gram[j * c + k];
            gram[i * c + j] = s / gram[j * c + j];
        }
    }

    std::vector<float> result(std::size_t(c) * numVertices);
    std::vector<double> x(c);
    // Solves L L^T x = h_v for one vertex at a time; x is column v of the result. One array serves
    // both passes, since the forward pass reads only elements already solved and the backward pass
    // only those after i.
    for (int v = 0; v < numVertices; ++v) {
        for (int i = 0; i < c; ++i) { // forward: L y = h_v
            double s = h[v * c + i];
            for (int k = 0; k < i; ++k)
                s -= gram[i * c + k] * x[k];
            x[i] = s / gram[i * c + i];
        }
        for (int i = c - 1; i >= 0; --i) { // backward: L^T x = y
            double s = x[i];
            // The upper triangle still holds old gram values, so L^T is read from the lower one
            // with swapped indices.
            for (int k = i + 1; k < c; ++k)
                s -= gram[k * c + i] * x[k];
            x[i] = s / gram[i * c + i];
        }
        for (int i = 0; i < c; ++i)
            result[std::size_t(i) * numVertices + v] = float(x[i]);
    }
    return result;
}

GeodesicGrid buildGrid(int subdivisions)
{
    std::vector<Vec3> vertices;
    std::vector<Face> faces;
    buildIcosahedron(vertices, faces);
    for (int s = 0; s < subdivisions; ++s)
        subdivide(vertices, faces);

    GeodesicGrid grid;
    grid.numVertices = int(vertices.size());
    for (Direction const& d : sortedDirections(vertices)) {
        float const theta = fiveDigits(d.theta);
        float const phi = fiveDigits(d.phi);
        grid.thetaPhi.push_back(theta);
        grid.thetaPhi.push_back(phi);
        // The coordinates come from the rounded angles, not from the original vertices, so that
        // xyz, thetaPhi and the harmonics describe the same directions. Being rounded again, they
        // have unit length only to about five digits.
        for (double const component : fromThetaPhi(theta, phi))
            grid.xyz.push_back(fiveDigits(component));
    }
    grid.harmonics2 = harmonicMatrix(grid.thetaPhi, grid.numVertices, 2);
    grid.harmonics3 = harmonicMatrix(grid.thetaPhi, grid.numVertices, 3);
    // The channel counts 9 and 16 are (order + 1)² and must equal the row stride that
    // harmonicMatrix used.
    grid.pseudoInverse2 = pseudoInverse(grid.harmonics2, grid.numVertices, 9);
    grid.pseudoInverse3 = pseudoInverse(grid.harmonics3, grid.numVertices, 16);
    return grid;
}

} // namespace

// Built by the first call, with initialisation that is thread-safe in C++11 and later, so static
// initialisers elsewhere can call this regardless of order.
GeodesicGrid const& geodesicGrid42()
{
    static GeodesicGrid const grid = buildGrid(1);
    return grid;
}

GeodesicGrid const& geodesicGrid162()
{
    static GeodesicGrid const grid = buildGrid(2);
    return grid;
}

// These pointers are set during dynamic initialisation, which builds both grids even if nobody
// asks for them. A static initialiser in another source file may still see them null; calling the
// grid functions avoids that. The grids are const, so the addresses stay valid until the statics
// are destroyed at exit.
float const* const kIco42TP = geodesicGrid42().thetaPhi.data();
float const* const kIco42xyz = geodesicGrid42().xyz.data();
float const* const kIco42SH2OA = geodesicGrid42().harmonics2.data();
float const* const kIco42SH3OA = geodesicGrid42().harmonics3.data();
float const* const kIco42PI2OA = geodesicGrid42().pseudoInverse2.data();
float const* const kIco42PI3OA = geodesicGrid42().pseudoInverse3.data();
float const* const kIco162TP = geodesicGrid162().thetaPhi.data();
float const* const kIco162xyz = geodesicGrid162().xyz.data();
float const* const kIco162SH2OA = geodesicGrid162().harmonics2.data();
float const* const kIco162SH3OA = geodesicGrid162().harmonics3.data();
float const* const kIco162PI2OA = geodesicGrid162().pseudoInverse2.data();
float const* const kIco162PI3OA = geodesicGrid162().pseudoInverse3.data();

// Second names for the same arrays. They must stay below the pointers they copy: variables in one
// source file are initialised in order of definition, so placed earlier they would copy null.
float const* const kIco42ThetaPhiInterleved = kIco42TP;
float const* const kIco42XYZInterleved = kIco42xyz;
float const* const kIco42SphHm2OA = kIco42SH2OA;
float const* const kIco42SphHm3OA = kIco42SH3OA;
float const* const kIco42PseudInv2OA = kIco42PI2OA;
float const* const kIco42PseudInv3OA = kIco42PI3OA;
float const* const kIco162ThetaPhiInterleved = kIco162TP;
float const* const kIco162XYZInterleved = kIco162xyz;
float const* const kIco162SphHm2OA = kIco162SH2OA;
float const* const kIco162SphHm3OA = kIco162SH3OA;
float const* const kIco162PseudInv2OA = kIco162PI2OA;
float const* const kIco162PseudInv3OA = kIco162PI3OA;

} // namespace ZEV

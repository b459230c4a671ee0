// Speaker tables, the configurator and the two geodesic grids with their
// harmonic matrices and pseudo-inverses.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LayoutTestUtils.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_Icosahedron.h"
#include "engine/core/Zv_SpeakerConfigurator.h"
#include "engine/core/Zv_SpeakerLayoutsGrid.h"

using namespace ZEV;

namespace {

// Full turn in radians, the period by which two theta values may differ and still name the same
// direction.
double const kTwoPi = 2.0 * 3.14159265358979323846;

// Compares component by component. With the default tolerance of 0 the floats must be exactly
// equal, so a caller whose expected value is only approximate has to pass its own tolerance.
void expectVector(ZvVector v, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// One row of expectations per configuration. A triangle count of 0 means the configurator must
// hold no mesh, and first and last are the directions at index 0 and count - 1.
struct ConfiguratorCase {
    SpeakerConfiguration configuration;
    int count;
    int triangles;
    ZvVector first;
    ZvVector last;
    float tolerance;
};

// The phi of a ring and the theta of each of its vertices, as printed in the
// grid description (five significant digits, trailing zeros dropped).
struct PrintedRing {
    // Both ends are inclusive vertex indices, so ring 1 to 5 holds five vertices and a pole has
    // first equal to last.
    int first;
    int last;
    double phi;
    // Entry i belongs to vertex first + i, so the order matters as much as the values.
    std::vector<double> thetas;
};

// Rings must stay in index order without gaps or overlaps, because expectGridMatchesPrinted walks
// them as one run from 0 to 41. The poles carry a theta too, and it is compared like the others
// although it hardly affects their direction.
std::vector<PrintedRing> const kPrintedRings42 = {
    { 0, 0, 0, { 1.5708 } },
    { 1, 5, 0.55357, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 6, 10, 1.0172, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 11, 15, 1.1071, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 16, 25, 1.5708, { 0, 0.62832, 1.2566, 1.885, 2.5133, 3.1416, 3.7699, 4.3982, 5.0265, 5.6549 } },
    { 26, 30, 2.0344, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 31, 35, 2.1244, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 36, 40, 2.588, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 41, 41, 3.1416, { 1.5708 } },
};

std::vector<PrintedRing> const kPrintedRings162 = {
    { 0, 0, 0, { 1.5708 } },
    { 1, 5, 0.27679, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 6, 10, 0.46365, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 11, 15, 0.55357, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 16, 25, 0.76178, { 0.70487, 1.1801, 1.9615, 2.4367, 3.2181, 3.6934, 4.4748, 4.95, 5.7314, 6.2066 } },
    { 26, 30, 0.83036, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 31, 35, 1.0172, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 36, 45, 1.0406, { 0.0081506, 0.62017, 1.2648, 1.8768, 2.5214, 3.1334, 3.7781, 4.3901, 5.0347, 5.6467 } },
    { 46, 50, 1.1071, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 51, 60, 1.2908, { 0.77262, 1.1123, 2.0293, 2.369, 3.2859, 3.6256, 4.5425, 4.8822, 5.7992, 6.1389 } },
    { 61, 70, 1.3362, { 0.14825, 0.48007, 1.4049, 1.7367, 2.6615, 2.9933, 3.9182, 4.25, 5.1748, 5.5066 } },
    { 71, 90, 1.5708, { 0, 0.31416, 0.62832, 0.94248, 1.2566, 1.5708, 1.885, 2.1991, 2.5133, 2.8274, 3.1416, 3.4558, 3.7699, 4.0841, 4.3982, 4.7124, 5.0265, 5.3407, 5.6549, 5.969 } },
    { 91, 100, 1.8054, { 0.77657, 1.1084, 2.0332, 2.365, 3.2898, 3.6217, 4.5465, 4.8783, 5.8031, 6.1349 } },
    { 101, 110, 1.8508, { 0.1443, 0.48402, 1.4009, 1.7407, 2.6576, 2.9973, 3.9142, 4.2539, 5.1708, 5.5106 } },
    { 111, 115, 2.0344, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 116, 125, 2.101, { 0.63647, 1.2485, 1.8931, 2.5051, 3.1497, 3.7618, 4.4064, 5.0184, 5.663, 6.275 } },
    { 126, 130, 2.1244, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 131, 135, 2.3112, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 136, 145, 2.3798, { 0.076553, 0.55177, 1.3332, 1.8084, 2.5898, 3.065, 3.8465, 4.3217, 5.1031, 5.5783 } },
    { 146, 150, 2.588, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 151, 155, 2.6779, { 0.31416, 1.5708, 2.8274, 4.0841, 5.3407 } },
    { 156, 160, 2.8648, { 0.94248, 2.1991, 3.4558, 4.7124, 5.969 } },
    { 161, 161, 3.1416, { 1.5708 } },
};

// Half a unit in the fifth significant digit of a printed value.
double printedTolerance(double printed)
{
    // The logarithm of 0 is minus infinity, which would make the power below 0 and shrink the
    // tolerance to 1e-7, so zero gets a fixed one.
    if (printed == 0.0)
        return 5e-6;
    // The floor of log10 finds the leading digit's decimal place, and four places further down is
    // the fifth digit. For 1.5708 that gives 0.5 * 1e-4 = 5e-5, for 0.31416 it gives 5e-6. The
    // added 1e-7 leaves slack for rounding.
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(printed))) - 4.0) + 1e-7;
}

double wrappedDifference(double a, double b)
{
    // fmod keeps the sign of a - b and its result is shorter than one turn, so a single correction
    // below brings it into half a turn either way. For a = 6.2831 and b = 0, d exceeds pi and
    // becomes about -0.000085 instead of nearly a full turn.
    double d = std::fmod(a - b, kTwoPi);
    if (d > kTwoPi / 2)
        d -= kTwoPi;
    if (d < -kTwoPi / 2)
        d += kTwoPi;
    return d;
}

// A failed ASSERT returns only from this helper, so the calling test still goes on to its next
// grid.
void expectGridMatchesPrinted(Icosahedron::IcosahedronSubdivisionConfig config, std::vector<PrintedRing> const& rings,
    int numVertices)
{
    Icosahedron grid(config, 0);
    // Must hold before the loop, which uses the printed vertex numbers as indices into the grid.
    ASSERT_EQ(grid.getNumVertices(), numVertices);
    int next = 0;
    for (PrintedRing const& ring : rings) {
        // Each ring has to begin where the previous one ended, so that no vertex is skipped or
        // checked twice.
        ASSERT_EQ(ring.first, next);
        // Guards the thetas index below, which runs from 0 to last - first.
        ASSERT_EQ(int(ring.thetas.size()), ring.last - ring.first + 1);
        for (int v = ring.first; v <= ring.last; ++v) {
            double const theta = ring.thetas[v - ring.first];
            EXPECT_NEAR(grid.getPhi(v), ring.phi, printedTolerance(ring.phi)) << "vertex " << v;
            // Theta is compared modulo a full turn, so a stored angle just under two pi matches a
            // printed 0. Phi does not wrap and is compared directly above.
            EXPECT_NEAR(wrappedDifference(grid.getTheta(v), theta), 0.0, printedTolerance(theta)) << "vertex " << v;
        }
        next = ring.last + 1;
    }
    // Catches a ring table that stops before the last vertex, which the loop alone would accept.
    EXPECT_EQ(next, numVertices);
}

} // namespace

TEST(SpeakerConfigurator, BuildsEveryConfiguration)
{
    // Only Layout18 has a mesh: a closed triangulation of 18 points has 2 * 18 - 4 = 32 triangles.
    // The grid rows need a tolerance because phi at the lower pole is rounded to 3.1416, whose
    // sine is about -7.3e-6 rather than 0.
    std::vector<ConfiguratorCase> const cases = {
        { SpeakerConfiguration::Layout18, 18, 32, { 1, 0, 0 }, { 0, 0, -1 }, 0.0f },
        { SpeakerConfiguration::Layout29, 29, 0, { 1, 0, 0 }, { 0, 0, -1 }, 0.0f },
        { SpeakerConfiguration::Layout5_0_1_1, 7, 0, { -0.5f, 0.8660254f, 0 }, { 0, 0, -1 }, 0.0f },
        { SpeakerConfiguration::Icosahedron42, 42, 0, { 0, 0, 1 }, { 0, 0, -1 }, 1e-5f },
        { SpeakerConfiguration::Icosahedron162, 162, 0, { 0, 0, 1 }, { 0, 0, -1 }, 1e-5f },
        { SpeakerConfiguration::Axes6, 6, 0, { 1, 0, 0 }, { 0, 0, -1 }, 0.0f },
    };
    for (ConfiguratorCase const& c : cases) {
        SCOPED_TRACE(int(c.configuration));
        SpeakerConfigurator configurator(c.configuration);
        EXPECT_EQ(int(configurator.speakerPositions.size()), c.count);
        // The free function and the constructed object must report the same count, since callers
        // can ask either one.
        EXPECT_EQ(getSpeakerCount(c.configuration), c.count);
        EXPECT_EQ(configurator.getNumberOfTriangles(), c.triangles);
        EXPECT_EQ(int(configurator.triangles.size()), c.triangles);
        // The grid object exists just for the two configurations backed by an icosahedron,
        // recognised here by their counts.
        EXPECT_EQ(configurator.icosahedron != nullptr, c.count == 42 || c.count == 162);
        expectVector(configurator.getSpeakerCoord(0), c.first.x, c.first.y, c.first.z, c.tolerance);
        expectVector(configurator.getSpeakerCoord(c.count - 1), c.last.x, c.last.y, c.last.z, c.tolerance);
    }

    SpeakerConfigurator layout18(SpeakerConfiguration::Layout18);
    expectVector(layout18.getSpeakerCoord(16), 0.01f, 0.0f, 1.0f);
    // The corner order is checked as well as the set, and it is not sorted by index.
    SpeakerTriangle const first = layout18.getSpeakerTriangle(0);
    EXPECT_EQ(first.speakers[0], 8);
    EXPECT_EQ(first.speakers[1], 16);
    EXPECT_EQ(first.speakers[2], 9);

    SpeakerConfigurator axes(SpeakerConfiguration::Axes6);
    expectVector(axes.getSpeakerCoord(2), 0, 1, 0);
    expectVector(axes.getSpeakerCoord(4), 0, 0, 1);
}

TEST(SpeakerConfigurator, RejectsConfigurationsOutsideTheTable)
{
    // Covers a negative value as well as values above the valid ones. The constructor has to throw
    // for them, while getSpeakerCount reports 0 without throwing.
    for (int value : { 6, -1, 1000 }) {
        try {
            SpeakerConfigurator configurator(static_cast<SpeakerConfiguration>(value));
            ADD_FAILURE() << "configuration " << value << " was accepted";
        } catch (BadSpeakerConfigurationException const& e) {
            // The whole text is compared, including the number 79, so any change to the thrown
            // message has to be repeated here.
            EXPECT_STREQ(e.what(), "Bad speaker configuration. Line: 79 at: SpeakerConfigurator");
        }
        EXPECT_EQ(getSpeakerCount(static_cast<SpeakerConfiguration>(value)), 0);
    }
}

// Typing slips in the constant tables show up as directions off the unit
// sphere or as a triangle mesh that does not close.
TEST(SpeakerLayouts, DirectionsAreUnitVectorsExceptTheRaisedTop)
{
    struct Table {
        ZvVector const* directions;
        int count;
        int raisedTop; // (0.01, 0, 1), or -1
    };
    // The counts are given by hand because a pointer does not carry its array's length. A
    // raisedTop of -1 never equals i, so those tables must be unit length throughout.
    for (Table const& t : { Table { speakerArray18, 18, 16 }, Table { speakerArray29, 29, 27 },
             Table { speakerArray_5_0_1_1, 7, -1 }, Table { speakerArrayAxes6, 6, -1 } })
        for (int i = 0; i < t.count; ++i) {
            // The raised entry has length sqrt(0.01 * 0.01 + 1), about 1.00005. That excess is far
            // larger than the 2e-7 allowed for float rounding, so it needs its own expected value.
            double const expected = i == t.raisedTop ? std::sqrt(1.0001) : 1.0;
            EXPECT_NEAR(LayoutTest::norm(t.directions[i]), expected, 2e-7) << "speaker " << i << " of " << t.count;
        }
}

TEST(SpeakerLayouts, TrianglesOf18CloseTheSphereAroundTheirCentres)
{
    // Counts how many triangles use each edge, keyed by its two speaker indices with the smaller
    // one first.
    std::map<std::pair<int, int>, int> edgeUse;
    for (SpeakerTriangle const& t : speakerTriangles18) {
        EXPECT_EQ(t.minDistance, 0.0f);
        ZvVector const p[3] = { speakerArray18[t.speakers[0]], speakerArray18[t.speakers[1]], speakerArray18[t.speakers[2]] };
        ZvVector const centre { t.centre[0], t.centre[1], t.centre[2] };
        EXPECT_NEAR(LayoutTest::norm(centre), 1.0, 1e-6);

        // centre = g0 p0 + g1 p1 + g2 p2 with every g > 0 (Cramer's rule).
        auto det = [](ZvVector a, ZvVector b, ZvVector c) {
            // Components are widened to double before multiplying, so the small differences
            // between products are not lost to float rounding.
            return double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x)
                + double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
        };
        double const d = det(p[0], p[1], p[2]);
        // A determinant near 0 means the three directions lie almost in one plane through the
        // origin. The ASSERT stops the test before the divisions by d.
        ASSERT_GT(std::fabs(d), 1e-3);
        // Each weight replaces one corner by the centre. Dividing by d cancels the sign that comes
        // from the triangle's winding, so either corner order passes as long as the centre lies
        // strictly inside.
        EXPECT_GT(det(centre, p[1], p[2]) / d, 0.0);
        EXPECT_GT(det(p[0], centre, p[2]) / d, 0.0);
        EXPECT_GT(det(p[0], p[1], centre) / d, 0.0);

        for (int k = 0; k < 3; ++k) {
            // The modulo closes the loop: corners 8, 16, 9 give the edges 8-16, 16-9 and 9-8.
            int const a = t.speakers[k], b = t.speakers[(k + 1) % 3];
            // Neighbouring triangles may run along a shared edge in opposite directions, and
            // sorting the pair makes both count under one key.
            ++edgeUse[{ std::min(a, b), std::max(a, b) }];
        }
    }
    // A closed triangulation of 18 points: 48 edges, each shared by two triangles.
    EXPECT_EQ(edgeUse.size(), 48u);
    // A count of 1 would be a hole and 3 or more an overlap. The totals agree: 32 triangles with 3
    // sides make 96 uses, which is 48 edges twice.
    for (auto const& e : edgeUse)
        EXPECT_EQ(e.second, 2) << "edge " << e.first.first << "-" << e.first.second;
}

TEST(Icosahedron, SelectsTablesBySubdivisionAndOrder)
{
    struct Case {
        int config;
        int order;
        int vertices;
        int channels;
    };
    // Orders 2 and 3 have (order + 1) squared channels, 9 and 16. Orders 0 and 1 keep the vertices
    // but get no matrices, and an unknown subdivision yields an empty grid rather than an
    // exception.
    for (Case const& c : { Case { 0, 2, 42, 9 }, Case { 1, 3, 162, 16 }, Case { 0, 3, 42, 16 }, Case { 1, 2, 162, 9 },
             Case { 0, 1, 42, 0 }, Case { 0, 0, 42, 0 }, Case { 2, 3, 0, 0 }, Case { -1, 2, 0, 0 } }) {
        SCOPED_TRACE(testing::Message() << "config " << c.config << " order " << c.order);
        Icosahedron grid(static_cast<Icosahedron::IcosahedronSubdivisionConfig>(c.config), c.order);
        EXPECT_EQ(grid.getNumVertices(), c.vertices);
        EXPECT_EQ(grid.numChannels, c.channels);
        EXPECT_EQ(grid.thetaPhi != nullptr, c.vertices > 0);
        EXPECT_EQ(grid.getSphHmInvMatrix() != nullptr, c.channels > 0);
        EXPECT_EQ(grid.sphericalHarmonics != nullptr, c.channels > 0);
    }
    // These compare addresses, not contents, so the grid must hand out the shared table itself and
    // not a copy.
    EXPECT_EQ(Icosahedron(Icosahedron::Vertices162, 3).getSphHmInvMatrix(), kIco162PseudInv3OA);
    EXPECT_EQ(Icosahedron(Icosahedron::Vertices42, 2).sphericalHarmonics, kIco42SphHm2OA);
    EXPECT_EQ(kIco42ThetaPhiInterleved, kIco42TP);
}

TEST(Icosahedron, GridsMatchThePrintedAngles)
{
    expectGridMatchesPrinted(Icosahedron::Vertices42, kPrintedRings42, 42);
    expectGridMatchesPrinted(Icosahedron::Vertices162, kPrintedRings162, 162);
}

TEST(Icosahedron, DirectionsAreFiveDigitAnglesAndTheirVectors)
{
    for (auto config : { Icosahedron::Vertices42, Icosahedron::Vertices162 }) {
        Icosahedron grid(config, 0);
        for (int v = 0; v < grid.getNumVertices(); ++v) {
            double const theta = grid.getTheta(v), phi = grid.getPhi(v);
            // Five significant digits: the stored float sits on a decimal of that precision.
            for (double a : { theta, phi }) {
                // Scales the angle so its five digits become a whole number: 0.31416 / 1e-5 =
                // 31416. Float rounding near 6 shifts this by at most about 0.0024, well within
                // 1e-2. Zero is handled apart because its logarithm is infinite.
                double const steps = a == 0.0 ? 0.0 : a / std::pow(10.0, std::floor(std::log10(a)) - 4.0);
                EXPECT_NEAR(steps, std::round(steps), 1e-2) << "vertex " << v;
            }
            float xyz[3];
            grid.getXyz(v, xyz);
            // Theta is measured from +y towards +x, and phi from +z. Theta 0 on the equator
            // therefore gives (0, 1, 0).
            EXPECT_NEAR(xyz[0], std::sin(theta) * std::sin(phi), 1e-5);
            EXPECT_NEAR(xyz[1], std::cos(theta) * std::sin(phi), 1e-5);
            EXPECT_NEAR(xyz[2], std::cos(phi), 1e-5);
        }
    }
}

TEST(Icosahedron, HarmonicMatricesAreSn3dAtTheTabulatedDirections)
{
    for (auto config : { Icosahedron::Vertices42, Icosahedron::Vertices162 })
        for (int order : { 2, 3 }) {
            Icosahedron grid(config, order);
            for (int v = 0; v < grid.getNumVertices(); ++v) {
                // The direction given to sn3d has x and y swapped compared with getXyz: theta 0 on
                // the equator is +x here but +y there. Using the getXyz vector instead would not
                // match the tables.
                double const theta = grid.getTheta(v), phi = grid.getPhi(v);
                // theta taken as the ambiX azimuth.
                auto const expected = LayoutTest::sn3d(std::cos(theta) * std::sin(phi), std::sin(theta) * std::sin(phi),
                    std::cos(phi), order);
                for (int c = 0; c < grid.numChannels; ++c)
                    ASSERT_NEAR(grid.getSphHmVal(v, c), expected[c], 2e-5) << "vertex " << v << " channel " << c;
            }
        }
}

TEST(Icosahedron, PseudoInverseTimesHarmonicsIsIdentity)
{
    for (auto config : { Icosahedron::Vertices42, Icosahedron::Vertices162 })
        for (int order : { 2, 3 }) {
            Icosahedron grid(config, order);
            int const nV = grid.getNumVertices(), nC = grid.numChannels;
            SCOPED_TRACE(testing::Message() << nV << " vertices, order " << order);
            // Channel 0 must weight all vertices equally, about 0.0238 each for 42 vertices and
            // 0.0062 for 162.
            for (int v = 0; v < nV; ++v)
                EXPECT_NEAR(grid.getSphHmInvMatrixVal(v, 0), 1.0 / nV, 5e-6);
            // Keeps the largest deviation over the whole product, so a bad matrix gives one
            // failure instead of up to 256.
            double worst = 0.0;
            for (int r = 0; r < nC; ++r)
                for (int c = 0; c < nC; ++c) {
                    // Both matrices are read by vertex first and channel second. Summing over the
                    // vertices gives entry (r, c) of the product, which has to be 1 on the
                    // diagonal and 0 elsewhere.
                    double sum = 0.0;
                    for (int v = 0; v < nV; ++v)
                        sum += double(grid.getSphHmInvMatrixVal(v, r)) * grid.getSphHmVal(v, c);
                    worst = std::max(worst, std::fabs(sum - (r == c ? 1.0 : 0.0)));
                }
            EXPECT_LT(worst, 1e-5);
        }
}

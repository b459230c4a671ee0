/*
 * Fills speakerPositions once, in the constructor: four configurations copy a constant table and
 * the two icosahedron ones read their directions from an Icosahedron that the object then keeps.
 * Layout18 also gets its triangles, while for the others numTriangles stays 0. The accessors then
 * just index what was stored.
 */
#include "engine/core/Zv_SpeakerConfigurator.h"

#include "engine/core/Zv_Exceptions.h"

namespace ZEV {

namespace {
constexpr int kBadConfigurationLine = 79;

void appendTable(std::vector<ZvVector>& out, ZvVector const* table, int count)
{
    out.insert(out.end(), table, table + count);
}
} // namespace

SpeakerConfigurator::SpeakerConfigurator(SpeakerConfiguration config)
    : configuration(config)
{
    // This is 0 for an unknown value, which matches no case and reaches the throw at the end.
    int const count = getSpeakerCount(config);
    switch (config) {
    case SpeakerConfiguration::Layout18:
        appendTable(speakerPositions, speakerArray18, count);
        numTriangles = kNumSpeakerTriangles18;
        triangles.assign(speakerTriangles18, speakerTriangles18 + kNumSpeakerTriangles18);
        return;
    case SpeakerConfiguration::Layout29:
        appendTable(speakerPositions, speakerArray29, count);
        return;
    case SpeakerConfiguration::Layout5_0_1_1:
        appendTable(speakerPositions, speakerArray_5_0_1_1, count);
        return;
    case SpeakerConfiguration::Icosahedron42:
    case SpeakerConfiguration::Icosahedron162: {
        auto const grid = config == SpeakerConfiguration::Icosahedron42 ? Icosahedron::Vertices42 : Icosahedron::Vertices162;
        icosahedron.reset(new Icosahedron(grid, 0));
        // Vertices are appended in order, so speaker index v is also vertex index v.
        for (int v = 0; v < icosahedron->getNumVertices(); ++v) {
            float xyz[3];
            icosahedron->getXyz(v, xyz);
            speakerPositions.push_back({ xyz[0], xyz[1], xyz[2] });
        }
        return;
    }
    case SpeakerConfiguration::Axes6:
        appendTable(speakerPositions, speakerArrayAxes6, count);
        return;
    }
    // Each case returns, so only a value outside the enumeration gets here. Without a default
    // label, compilers can warn when a new enumerator is not handled.
    throw BadSpeakerConfigurationException(kBadConfigurationLine, "SpeakerConfigurator");
}

SpeakerConfigurator::~SpeakerConfigurator() = default;

} // namespace ZEV

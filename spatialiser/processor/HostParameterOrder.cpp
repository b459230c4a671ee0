/*
 * Builds the fixed table from host index to parameter and searches it in the other direction.
 * makeOrder() appends slots in sequence, so a slot's position in the vector is its host index; the
 * processor registers its parameters by walking the same table.
 */
#include "spatialiser/processor/HostParameterOrder.h"

#include "spatialiser/processor/PluginProcessor.h"
#include "spatialiser/processor/Source.h"

namespace ZEV {
namespace Audio {
namespace {

std::vector<HostParameterSlot> makeOrder()
{
    using Kind = HostParameterSlot::Kind;
    std::vector<HostParameterSlot> order;
    // Both ends are included, so each range relies on the numbering in Source: a parameter
    // inserted inside one would shift every later host index.
    auto sourceRange = [&order](int source, int first, int last) {
        for (int parameter = first; parameter <= last; ++parameter)
            order.push_back({ Kind::SourceParameter, source, parameter });
    };
    sourceRange(0, Source::Azimuth, Source::ToggleDoppler);
    // Placeholders hold their index, so the slots after them keep theirs.
    order.push_back({ Kind::Unused });
    order.push_back({ Kind::AmbiPitch });
    order.push_back({ Kind::AmbiRoll });
    order.push_back({ Kind::AmbiYaw });
    sourceRange(0, Source::Spread, Source::Spread);
    order.push_back({ Kind::AmbiEnvelopment });
    sourceRange(0, Source::ReflectionOrder, Source::ReflectionLevel);
    order.push_back({ Kind::Unused });
    order.push_back({ Kind::Unused });
    for (int source = 1; source < ZEVSpatialiser::kNumSources; ++source)
        sourceRange(source, Source::Azimuth, Source::ReflectionLevel);
    // The directional parameters of all sources come last, apart from the rest of each source's
    // block.
    for (int source = 0; source < ZEVSpatialiser::kNumSources; ++source)
        sourceRange(source, Source::DirectionalToggle, Source::DirectionalCoverageAngle);
    return order;
}

} // namespace

const std::vector<HostParameterSlot>& hostParameterOrder()
{
    static const std::vector<HostParameterSlot> order = makeOrder();
    return order;
}

int hostIndexOfSourceParameter(int source, int parameter)
{
    const auto& order = hostParameterOrder();
    for (size_t index = 0; index < order.size(); ++index)
        if (order[index].kind == HostParameterSlot::Kind::SourceParameter && order[index].source == source
            && order[index].parameter == parameter)
            return static_cast<int>(index);
    return -1;
}

// Returns the first match, so Unused, which occurs three times, yields only its lowest index.
int hostIndexOf(HostParameterSlot::Kind kind)
{
    const auto& order = hostParameterOrder();
    for (size_t index = 0; index < order.size(); ++index)
        if (order[index].kind == kind)
            return static_cast<int>(index);
    return -1;
}

} // namespace Audio
} // namespace ZEV

#pragma once
#include <vector>

namespace ZEV {
namespace Audio {

// What sits at each of the 133 host indices. The index is a parameter's
// identity for hosts (its id is made from it), so this order never changes.
struct HostParameterSlot {
    enum class Kind { SourceParameter, Unused, AmbiPitch, AmbiRoll, AmbiYaw, AmbiEnvelopment };
    Kind kind;
    int source = 0;    // SourceParameter: 0 to 6
    int parameter = 0; // SourceParameter: a Source::Parameter
};

const std::vector<HostParameterSlot>& hostParameterOrder();

// The host index of one of a source's parameters, or of a processor-wide one.
int hostIndexOfSourceParameter(int source, int parameter);
int hostIndexOf(HostParameterSlot::Kind kind);

} // namespace Audio
} // namespace ZEV

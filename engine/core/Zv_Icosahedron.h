#pragma once
#include "engine/core/Zv_Export.h"
#include <cstdint>

namespace ZEV {

// View of one geodesic grid (Zv_SpeakerLayoutsGrid.h) and, for ambisonic
// order 2 or 3, its harmonic matrix and pseudo-inverse. Owns nothing; no
// accessor tests its indices.
class ZEV_EXPORT Icosahedron {
public:
    enum IcosahedronSubdivisionConfig : int32_t {
        Vertices42 = 0,
        Vertices162 = 1,
    };

    // Any other subdivision gives an empty grid; an order other than 2 or 3
    // selects only the direction tables (numChannels 0).
    Icosahedron(IcosahedronSubdivisionConfig config, int order);

    float getTheta(int vertex) const { return thetaPhi[2 * vertex]; }
    float getPhi(int vertex) const { return thetaPhi[2 * vertex + 1]; }
    void getXyz(int vertex, float* out) const;
    // Harmonic matrix entry (vertex-major).
    float getSphHmVal(int vertex, int channel) const { return sphericalHarmonics[vertex * numChannels + channel]; }
    // Pseudo-inverse entry (channel-major).
    float getSphHmInvMatrixVal(int vertex, int channel) const { return pseudoInverse[channel * numVertices + vertex]; }
    float const* getSphHmInvMatrix() const { return pseudoInverse; }
    int getNumVertices() const { return numVertices; }

    int numVertices = 0;
    int numChannels = 0;
    float const* thetaPhi = nullptr;
    float const* xyz = nullptr;
    float const* sphericalHarmonics = nullptr;
    float const* pseudoInverse = nullptr;
};

} // namespace ZEV

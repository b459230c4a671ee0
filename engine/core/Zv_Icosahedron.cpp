/*
 * Selects one of two geodesic grids and points the view at its tables, so construction copies no
 * table data.
 */
#include "engine/core/Zv_Icosahedron.h"

#include "engine/core/Zv_SpeakerLayoutsGrid.h"

namespace ZEV {

Icosahedron::Icosahedron(IcosahedronSubdivisionConfig config, int order)
{
    GeodesicGrid const* grid = nullptr;
    if (config == Vertices42)
        grid = &geodesicGrid42();
    else if (config == Vertices162)
        grid = &geodesicGrid162();
    if (grid == nullptr)
        return;

    numVertices = grid->numVertices;
    thetaPhi = grid->thetaPhi.data();
    xyz = grid->xyz.data();
    if (order == 2 || order == 3) {
        // Order 2 gives 9 channels and order 3 gives 16, the row length of the harmonic matrix.
        numChannels = (order + 1) * (order + 1);
        sphericalHarmonics = grid->harmonics(order).data();
        pseudoInverse = grid->pseudoInverse(order).data();
    }
}

void Icosahedron::getXyz(int vertex, float* out) const
{
    // Three consecutive floats per vertex: vertex 2 reads entries 6 to 8.
    out[0] = xyz[3 * vertex];
    out[1] = xyz[3 * vertex + 1];
    out[2] = xyz[3 * vertex + 2];
}

} // namespace ZEV

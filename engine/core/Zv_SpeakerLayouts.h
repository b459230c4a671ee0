#pragma once
#include "engine/core/Zv_Export.h"
#include <cstdint>

#include "engine/core/Zv_Types.h"

// Constant loudspeaker layouts. Directions are unit vectors in the table
// frame: x right, y front, z up (read in the engine frame as (x, z, y)).
namespace ZEV {

// One VBAP triangle of a layout: three speaker indices, a unit direction in
// its middle, and the cut-off below which the triangle search skips it.
struct SpeakerTriangle {
    int32_t speakers[3];
    float centre[3];
    float minDistance;
};

constexpr int kNumSpeakerTriangles18 = 32;

// L, R, C, Ls, Rs, top, bottom.
ZEV_EXPORT extern ZvVector const speakerArray_5_0_1_1[7];
// Eight on the horizon every 45 degrees from the right towards the front,
// four at +40 and four at -40 degrees on the axes, top and bottom. The top
// speaker is (0.01, 0, 1) here and in the 29-speaker table.
ZEV_EXPORT extern ZvVector const speakerArray18[18];
// Eleven on the horizon, five at +35, five at -35, three at +70, three at
// -70 degrees, top and bottom.
ZEV_EXPORT extern ZvVector const speakerArray29[29];
ZEV_EXPORT extern SpeakerTriangle const speakerTriangles18[kNumSpeakerTriangles18];
// +x, -x, +y, -y, +z, -z.
ZEV_EXPORT extern ZvVector const speakerArrayAxes6[6];

} // namespace ZEV

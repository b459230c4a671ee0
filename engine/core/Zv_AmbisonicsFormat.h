#pragma once
#include "engine/core/Zv_Export.h"
#include <cstdint>

namespace ZEV {

// Ambisonic channel layouts. Values outside -1..13 are treated as one channel of order 0.
enum class AmbisonicsFormat : int32_t {
    None = -1,
    ZevFirstOrder = 0, // W, (1,1), (1,-1), (1,0) in engine order, kZevFirstOrderNorms
    Hybrid = 1,        // orders 0..2 without (2,0), engine order, kZevFormatNorms
    FuMa1st = 2,
    FuMa2nd = 3,
    AmbiX1st = 4,
    AmbiX2nd = 5,
    AmbiX8Channel = 6, // ambiX second order without ACN 6
    AmbiX3rd = 7,
    AmbiX4th = 8,
    AmbiX5th = 9,
    AmbiX6th = 10,
    AmbiX7th = 11,
    AmbiX8th = 12,
    AmbiX9th = 13,
};

namespace AMBI {

ZEV_EXPORT int getNumChannels(AmbisonicsFormat format);
ZEV_EXPORT int getAmbisonicOrder(AmbisonicsFormat format);
ZEV_EXPORT bool isAmbiX(AmbisonicsFormat format); // formats 4..13

ZEV_EXPORT extern double const kZevFirstOrderNorms[4];
ZEV_EXPORT extern double const kZevFormatNorms[8];

} // namespace AMBI
} // namespace ZEV

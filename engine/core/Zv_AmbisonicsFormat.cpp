/*
 * Maps each ambisonic format to its channel count and order and tells ambiX formats apart by their
 * numeric value. Rotation, transformation and others size their buffers from these answers.
 */
#include "engine/core/Zv_AmbisonicsFormat.h"

namespace ZEV {
namespace AMBI {

double const kZevFirstOrderNorms[4] = { 0.4886025119, 0.4886025119, 0.4886025119, 0.4886025119 };
// The first four entries repeat the first-order table; the last two are twice the two before them.
double const kZevFormatNorms[8] = {
    0.4886025119, 0.4886025119, 0.4886025119, 0.4886025119,
    0.1820914051, 0.1820914051, 0.3641828102, 0.3641828102,
};

int getNumChannels(AmbisonicsFormat format)
{
    switch (format) {
    case AmbisonicsFormat::None: return 0;
    case AmbisonicsFormat::ZevFirstOrder:
    case AmbisonicsFormat::FuMa1st:
    case AmbisonicsFormat::AmbiX1st: return 4;
    case AmbisonicsFormat::Hybrid:
    // One channel fewer than a full second-order set of 9, though the order reported below is
    // still 2, so channel counts cannot be derived from the order alone.
    case AmbisonicsFormat::AmbiX8Channel: return 8;
    case AmbisonicsFormat::FuMa2nd:
    case AmbisonicsFormat::AmbiX2nd: return 9;
    case AmbisonicsFormat::AmbiX3rd: return 16;
    case AmbisonicsFormat::AmbiX4th: return 25;
    case AmbisonicsFormat::AmbiX5th: return 36;
    case AmbisonicsFormat::AmbiX6th: return 49;
    case AmbisonicsFormat::AmbiX7th: return 64;
    case AmbisonicsFormat::AmbiX8th: return 81;
    case AmbisonicsFormat::AmbiX9th: return 100;
    }
    // Reached only by a value outside the enum; together with the order of 0 below it describes a
    // single channel.
    return 1;
}

int getAmbisonicOrder(AmbisonicsFormat format)
{
    switch (format) {
    case AmbisonicsFormat::None: return 0;
    case AmbisonicsFormat::ZevFirstOrder:
    case AmbisonicsFormat::FuMa1st:
    case AmbisonicsFormat::AmbiX1st: return 1;
    case AmbisonicsFormat::Hybrid:
    case AmbisonicsFormat::FuMa2nd:
    case AmbisonicsFormat::AmbiX2nd:
    case AmbisonicsFormat::AmbiX8Channel: return 2;
    case AmbisonicsFormat::AmbiX3rd: return 3;
    case AmbisonicsFormat::AmbiX4th: return 4;
    case AmbisonicsFormat::AmbiX5th: return 5;
    case AmbisonicsFormat::AmbiX6th: return 6;
    case AmbisonicsFormat::AmbiX7th: return 7;
    case AmbisonicsFormat::AmbiX8th: return 8;
    case AmbisonicsFormat::AmbiX9th: return 9;
    }
    return 0;
}

bool isAmbiX(AmbisonicsFormat format)
{
    int const f = static_cast<int>(format);
    // Depends on the enum's numbering: a format added outside 4 to 13 is not recognised.
    return f >= 4 && f <= 13;
}

} // namespace AMBI
} // namespace ZEV

/*
 * Defines the panner base's destructor and converts a rate into fade samples.
 */
#include "engine/spatial/Zv_Panner.h"

#include <algorithm>

namespace ZEV {

Panner::~Panner() = default;

int Panner::crossFadeRampLength(float rate)
{
    return std::max(1, static_cast<int>(rate * 0.001 * 100));
}

} // namespace ZEV

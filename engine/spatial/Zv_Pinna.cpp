#include "engine/spatial/Zv_Pinna.h"

#include <algorithm>

namespace ZEV {

Pinna::Pinna(HrtfTableBase const& t)
    : table(t)
    , fir(t.numTaps)
    , taps(t.numTaps, 0.0f)
{
    loadTaps(HrtfTableBase::kFrontIndex);
}

int Pinna::gridIndex(float azimuth, float elevation)
{
    int a = static_cast<int>(azimuth);
    if (a >= 180)
        a = 179;
    if (a <= -180)
        a = -179;
    int e = static_cast<int>(elevation);
    if (e >= 90)
        e = 89;
    if (e <= -90)
        e = -89;
    return a / 2 + HrtfTableBase::kColumns * (e / 2) + HrtfTableBase::kFrontIndex;
}

void Pinna::setAziEle(float azimuth, float elevation)
{
    loadTaps(gridIndex(azimuth, elevation));
}

void Pinna::loadTaps(int directionIndex)
{
    float* const dst = taps.get();
    std::fill(dst, dst + taps.size, 0.0f);
    if (!table.generated)
        return;
    // The table may have been generated after this Pinna was built, with a
    // larger tap count; never copy more than the Pinna holds.
    int const n = std::min(taps.size, table.numTaps);
    float const* src = table.coefficients->get() + directionIndex * table.numTaps;
    std::copy(src, src + n, dst);
}

void Pinna::process(float* buffer, int numFrames)
{
    fir.process(buffer, buffer, numFrames, taps.get());
}

void Pinna::resetStateBuffers()
{
    std::fill(fir.history.get(), fir.history.get() + fir.bufferLength, 0.0f);
}

} // namespace ZEV

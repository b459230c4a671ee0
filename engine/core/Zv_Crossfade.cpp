#include "engine/core/Zv_Crossfade.h"

#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_Table.h"

#include <algorithm>

namespace ZEV {
namespace DSP {

Crossfade::Crossfade(Table& fadeTable, int bufferSize)
    : tableSize(fadeTable.getTableSize())
    , halfTableSize(fadeTable.getHalfTableSize())
    , table(fadeTable)
{
    if (bufferSize <= 0)
        throw BufferSizeException(1254, "Crossfade");
}

void Crossfade::fadein(float* buffer, int numFrames)
{
    int const h = halfTableSize;
    // The rising half is read from its second entry up to entry h − 1; a
    // position at or past h − 1 (as left by reverseDirection when the
    // fade-out had not begun) means the fade-in is already complete.
    int const p = std::min(std::max(fadeInPosition, 0), h - 1);
    int const count = (p < h && p >= h - numFrames) ? h - 1 - p : numFrames;
    float const* t = table.getData();
    for (int i = 0; i < count; ++i)
        buffer[i] *= t[p + 1 + i];
    if (p + count < h - 1) {
        fadeInPosition = p + count;
        crossfading = true;
    } else {
        fadeInPosition = 0;
        crossfading = false;
    }
}

void Crossfade::fadeout(float* buffer, int numFrames)
{
    int const h = halfTableSize;
    // A position of h (a fade-in that had not begun, reversed) is a
    // finished fade-out: the block is silent and nothing is read.
    int const p = std::min(std::max(fadeOutPosition, 0), h);
    int const count = (p > h - numFrames) ? h - p : numFrames;
    float const* t = table.getData();
    for (int i = 0; i < count; ++i)
        buffer[i] *= t[h + p + i];
    for (int i = std::max(count, 0); i < numFrames; ++i)
        buffer[i] = 0.0f;
    if (p + count < h) {
        fadeOutPosition = p + count;
        crossfading = true;
    } else {
        fadeOutPosition = 0;
        crossfading = false;
    }
}

void Crossfade::reverseDirection()
{
    int const in = fadeInPosition;
    int const out = fadeOutPosition;
    fadeInPosition = halfTableSize - out;
    fadeOutPosition = halfTableSize - in;
}

} // namespace DSP
} // namespace ZEV

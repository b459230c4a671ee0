/*
 * Fills a fade table on request: the linear shape is written directly, and the equal-power shape
 * is derived from it in place.
 */
#include "engine/core/Zv_Table.h"

#include "engine/core/Zv_Exceptions.h"

#include <cmath>

namespace ZEV {
namespace DSP {

Table::Table(int size)
    : tableSize(size)
    , halfTableSize(size / 2)
    , lastIndex(size - 1)
    , inverseHalfTableSize(1.0f / static_cast<float>(size / 2))
    , data(size)
{
    if (size < 1)
        throw BufferSizeException(1087, "Table");
}

void Table::generateLinear()
{
    float* t = data.get();
    // A one-entry table has no fade; its entry is 0 (not 0 × infinity).
    if (halfTableSize == 0) {
        for (int i = 0; i < tableSize; ++i)
            t[i] = 0.0f;
        return;
    }
    // For size 8 the half is 4 and the entries run 0, 0.25, 0.5, 0.75, 0.75, 0.5, 0.25, 0.
    for (int i = 0; i < tableSize; ++i)
        t[i] = static_cast<float>(i < halfTableSize ? i : lastIndex - i) * inverseHalfTableSize;
}

void Table::generateEqualPower()
{
    // Rebuilding the linear values first keeps a repeated call from taking roots of roots.
    generateLinear();
    float* t = data.get();
    for (int i = 0; i < tableSize; ++i)
        t[i] = std::sqrt(t[i]);
}

} // namespace DSP
} // namespace ZEV

#pragma once
#include "engine/core/Zv_FloatBuffer.h"

namespace ZEV {
namespace DSP {

// A fade shape: a rise over the first halfTableSize entries and the mirrored
// fall over the rest, linear or equal-power (the square root of linear).
class Table {
public:
    // size below 1 throws BufferSizeException. The entries are filled by one
    // of the generate operations.
    explicit Table(int size);

    void generateLinear();
    void generateEqualPower();

    int getTableSize() const { return tableSize; }
    int getHalfTableSize() const { return halfTableSize; }
    float* getData() const { return data.get(); }

    int tableSize;
    int halfTableSize; // the length of one fade in samples
    int lastIndex;
    float inverseHalfTableSize;
    FloatBuffer data;
};

} // namespace DSP
} // namespace ZEV

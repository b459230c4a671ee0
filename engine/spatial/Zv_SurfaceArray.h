#pragma once
#include <cstdint>
#include <memory>

#include "engine/spatial/Zv_Surface.h"

namespace ZEV {

// A growing list of surface pointers (not owned) with unique ids; one id can
// be excluded. A free slot always exists before the next addSurface.
class DynamicSurfaceArray {
public:
    static int const kGrowth = 50;

    DynamicSurfaceArray();
    ~DynamicSurfaceArray();
    DynamicSurfaceArray(DynamicSurfaceArray const&) = delete;
    DynamicSurfaceArray& operator=(DynamicSurfaceArray const&) = delete;

    void setSurfaceToAvoid(int id) { surfaceToAvoid = id; }
    // Skips the id to avoid and ids already stored.
    void addSurface(Surface* surface);
    Surface** getWholeSurfaceArray(int* count);
    // The slots from index on; remaining receives their count. Null (and 0)
    // for an index outside 0..count.
    Surface** getSurfaceArrayAtIndex(int index, int* remaining);
    void resetArray() { numSurfaces = 0; }

private:
    std::unique_ptr<Surface*[]> surfaceArray;
    int32_t capacity = kGrowth;
    int32_t numSurfaces = 0;
    int32_t surfaceToAvoid = -1;
};

} // namespace ZEV

/*
 * Collects surface pointers it does not own, dropping repeated ids and one excluded id. The
 * getters return pointers into the array itself, which become invalid once addSurface grows it.
 */
#include "engine/spatial/Zv_SurfaceArray.h"

namespace ZEV {

DynamicSurfaceArray::DynamicSurfaceArray()
    : surfaceArray(new Surface*[kGrowth]())
{
}

DynamicSurfaceArray::~DynamicSurfaceArray() = default;

void DynamicSurfaceArray::addSurface(Surface* surface)
{
    int const id = surface->getUniqueSurfaceId();
    if (id == surfaceToAvoid)
        return;
    for (int i = 0; i < numSurfaces; ++i)
        if (surfaceArray[i]->getUniqueSurfaceId() == id)
            return;
    surfaceArray[numSurfaces++] = surface;
    // At capacity 50 the 50th surface gives 51 > 50, so the array grows to 100.
    if (numSurfaces + 1 > capacity) {
        // Just became full: grow now. On failure the old array stays in place.
        std::unique_ptr<Surface*[]> grown(new Surface*[capacity + kGrowth]());
        for (int i = 0; i < numSurfaces; ++i)
            grown[i] = surfaceArray[i];
        surfaceArray = std::move(grown);
        capacity += kGrowth;
    }
}

Surface** DynamicSurfaceArray::getWholeSurfaceArray(int* count)
{
    *count = numSurfaces;
    return surfaceArray.get();
}

Surface** DynamicSurfaceArray::getSurfaceArrayAtIndex(int index, int* remaining)
{
    // An index equal to the count is accepted and yields the free slot with 0 remaining.
    if (index < 0 || index > numSurfaces) {
        *remaining = 0;
        return nullptr;
    }
    *remaining = numSurfaces - index;
    return surfaceArray.get() + index;
}

} // namespace ZEV

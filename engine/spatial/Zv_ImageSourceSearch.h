#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Zv_Types.h"
#include "engine/spatial/Zv_ReflectionInfo.h"
#include "engine/spatial/Zv_Surface.h"

namespace ZEV {

// Early reflections of one source at one listener position by the
// image-source method, up to the third order. Each image is mirrored in the
// face of a surface that faces its parent, then checked by tracing its path
// back from the listener through the surfaces it was mirrored in. Paths are
// pruned by length, by level and by a fixed budget of image nodes.
// Nothing is allocated during a search.
class Hoers {
public:
    // One node of the search tree; the root (slot 0) is the source.
    struct ImageSourcePoint {
        ZvVector position;
        // Set by a successful back-trace: the path's point on its first surface.
        ZvVector reflectionPoint;
        int32_t order = 0;
        Surface* surface = nullptr; // mirrored in this surface's face
        ZvFace* face = nullptr;
        ImageSourcePoint* parent = nullptr;
        // Products along the path so far, including the seeds.
        float reflectionLevel = 1.0f;
        float hfCutLevel = 1.0f;
    };

    static int const kMaxReflections = 70;
    static int const kMaxOrder = 3;
    static int const kMaxImageSources = 40;

    Hoers();
    Hoers(Hoers const&) = delete;
    Hoers& operator=(Hoers const&) = delete;

    // Runs a whole search; the result replaces the previous one. The limit on
    // stored reflections is maxNumReflections clamped to 0..70. The stored
    // levels are the surface products alone (without the seeds level and hfLevel).
    void processHOERs(ZvVector source, int reflectionOrder, int maxNumReflections, float level, float hfLevel,
                      ZvVector listener, Surface** surfaces, int numSurfaces);
    // Valid until the next search.
    ReflectionInfo* getReflections(int* count);

    // The images of p in the faces of s that face p: consecutive new nodes.
    ImageSourcePoint* findNextImageSources(ImageSourcePoint* p, Surface* s, int* count);
    // Depth first through the other surfaces, storing every valid path.
    void calculateNextOrderReflections(ImageSourcePoint* p);
    // Traces n's path back from the stored listener; the vector is not used.
    bool traceBackAndCheckIfReflectionPossible(ImageSourcePoint* n, ZvVector unused);
    // False when the list is full or the image is already stored.
    bool storeReflection(ImageSourcePoint* n);

private:
    bool isReflectionListFull() const { return numReflections >= reflectionLimit; }
    void processImage(ImageSourcePoint* n);

    int32_t numSurfaces = 0;
    int32_t numReflections = 0;
    int32_t numImageSources = 1;
    int32_t maxReflections = kMaxReflections;
    int32_t maxOrder = kMaxOrder;
    bool imageSourcesFull = false;
    ZvVector listener, source;
    Surface** surfaces = nullptr;
    std::unique_ptr<ImageSourcePoint[]> imageSources;
    std::unique_ptr<ReflectionInfo[]> reflections;
    int32_t order = 1;
    int32_t reflectionLimit = 0;
    int64_t maxImageSources = kMaxImageSources;
    float maxDistance = 170.0f;
    float minLevel = 0.0001f;
    float minHfLevel = 0.0001f;
};

} // namespace ZEV

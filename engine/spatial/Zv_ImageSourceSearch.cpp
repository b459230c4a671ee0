/*
 * Searches depth first from the source: findNextImageSources appends mirrored images to the node
 * array, processImage back-traces each and stores the valid ones, and
 * calculateNextOrderReflections continues from it up to the wanted order. These methods share the
 * listener, the surface list and the counters, which processHOERs must set first. Nodes refer to
 * their parents by pointer, which works because the array keeps its place for the object's
 * lifetime.
 */
#include "engine/spatial/Zv_ImageSourceSearch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_Geometry.h"

namespace ZEV {

namespace {
// Two images this close are the same image reached along two paths (near a
// wall edge both paths can pass the back-trace); it is played once.
float const kSameImageDistance = 1e-3f;
} // namespace

Hoers::Hoers()
    : imageSources(new ImageSourcePoint[kMaxImageSources])
    , reflections(new ReflectionInfo[kMaxReflections])
{
}

ReflectionInfo* Hoers::getReflections(int* count)
{
    *count = numReflections;
    return reflections.get();
}

void Hoers::processHOERs(ZvVector newSource, int reflectionOrder, int maxNumReflections, float level, float hfLevel,
                         ZvVector newListener, Surface** newSurfaces, int newNumSurfaces)
{
    // Rejecting tiny seeds also keeps zero out of the divisions by level and hfLevel at the end.
    if (std::fabs(level) < minLevel || std::fabs(hfLevel) < minHfLevel) {
        numReflections = 0;
        return;
    }
    order = std::min(reflectionOrder, maxOrder);
    // A limit of 0 makes isReflectionListFull true from the start, so no surface is examined; 100
    // becomes 70, the size of the array.
    reflectionLimit = std::min(std::max(maxNumReflections, 0), maxReflections);

    source = newSource;
    listener = newListener;
    surfaces = newSurfaces;
    numSurfaces = newNumSurfaces;
    ImageSourcePoint& root = imageSources[0];
    root = ImageSourcePoint {};
    root.position = newSource;
    root.reflectionLevel = level;
    root.hfCutLevel = hfLevel;

    numReflections = 0;
    numImageSources = 1;
    imageSourcesFull = false;

    for (int k = 0; k < numSurfaces && !isReflectionListFull(); ++k) {
        // The node store holds one first-order surface's tree at a time.
        numImageSources = 1;
        int count = 0;
        // Deeper images are appended behind these, so images[i] stays intact while the recursion
        // runs.
        ImageSourcePoint* images = findNextImageSources(&root, surfaces[k], &count);
        for (int i = 0; i < count && !isReflectionListFull(); ++i) {
            processImage(&images[i]);
            if (order >= 2)
                calculateNextOrderReflections(&images[i]);
        }
    }

    // The thresholds applied to the products including the seeds; the
    // stored levels are the surfaces' alone.
    float const levelScale = 1.0f / level;
    // With a seed of 0.5 and a surface level of 0.8 the product is 0.4, and 0.4 * 2 stores 0.8.
    float const hfScale = 1.0f / hfLevel;
    for (int i = 0; i < numReflections; ++i) {
        reflections[i].reflectionLevel *= levelScale;
        reflections[i].hfCutLevel *= hfScale;
    }
}

Hoers::ImageSourcePoint* Hoers::findNextImageSources(ImageSourcePoint* p, Surface* s, int* count)
{
    ImageSourcePoint* first = &imageSources[numImageSources];
    *count = 0;

    // A cheap test ahead of the face lookup: 100 to the surface and 80 on to the listener make
    // 180, over the limit of 170.
    ZvVector const closest = s->findClosestPointOnSurfaceToCoord(p->position);
    if (length(p->position - closest) + length(listener - closest) > maxDistance)
        return first;
    // Both levels depend on the surface and not on the face, so one test covers all its faces.
    // Seed 1 and two surfaces of 0.005 give 0.000025, below 0.0001, which ends that branch.
    float const level = s->getSurfaceReflectionLevel() * p->reflectionLevel;
    float const hfLevel = p->hfCutLevel * s->getSurfaceHfCutLevel();
    if (level < minLevel || hfLevel < minHfLevel)
        return first;

    int numFaces = 0;
    ZvFace** faces = s->findFacesFacingPoint_stricter(&numFaces, p->position);
    for (int f = 0; f < numFaces; ++f) {
        ZvFace* face = faces[f];
        ZvVector const image = GeometryUtils::reflectCoordOverPlane(p->position, face->normal, face->centre);
        // The straight line from an image to the listener is as long as the reflected path it
        // stands for.
        if (length(image - listener) > maxDistance)
            break;
        if (imageSourcesFull)
            break;
        ImageSourcePoint& node = imageSources[numImageSources];
        node = ImageSourcePoint {};
        node.position = image;
        node.order = p->order + 1;
        node.surface = s;
        node.face = face;
        node.parent = p;
        node.reflectionLevel = level;
        node.hfCutLevel = hfLevel;
        ++*count;
        ++numImageSources;
        // The root counts as a node, so a store of 40 holds at most 39 images.
        if (numImageSources >= maxImageSources) {
            imageSourcesFull = true;
            break;
        }
    }
    return first;
}

void Hoers::calculateNextOrderReflections(ImageSourcePoint* p)
{
    // Only the direct parent's surface is barred: a third-order path may go A, B, A.
    int const avoid = p->surface->getUniqueSurfaceId(); // never the same surface twice in a row
    for (int k = 0; k < numSurfaces; ++k) {
        if (imageSourcesFull || isReflectionListFull())
            return;
        Surface* s = surfaces[k];
        if (s->getUniqueSurfaceId() == avoid)
            continue;
        int count = 0;
        ImageSourcePoint* images = findNextImageSources(p, s, &count);
        for (int i = 0; i < count && !isReflectionListFull(); ++i) {
            processImage(&images[i]);
            // Goes deeper whether or not processImage stored the image, because an image whose own
            // path misses a face can still be the parent of a valid one.
            if (images[i].order < order)
                calculateNextOrderReflections(&images[i]);
        }
    }
}

void Hoers::processImage(ImageSourcePoint* n)
{
    if (traceBackAndCheckIfReflectionPossible(n, listener))
        storeReflection(n);
}

// Walks from the last surface to the first. For a source mirrored in A and then B, the line from
// the second image to the listener must cross B's face, and the line from the first image to that
// crossing must cross A's.
bool Hoers::traceBackAndCheckIfReflectionPossible(ImageSourcePoint* n, ZvVector)
{
    ZvVector current = listener;
    ImageSourcePoint* m = n;
    for (int step = 0; step < n->order && m && m->parent; ++step) {
        // The path from m's image to the current point must cross m's face.
        ZvVector crossing;
        if (!m->surface->findLineAndSurfaceIntersectCoord(m->position, current, m->face->normal, m->face->centre,
                                                          &crossing))
            return false;
        current = crossing;
        // A parent without a parent is the root, so m is the first-order image and the whole path
        // has passed.
        if (m->parent->parent == nullptr) {
            n->reflectionPoint = current; // on the path's first surface
            return true;
        }
        m = m->parent;
    }
    return false;
}

bool Hoers::storeReflection(ImageSourcePoint* n)
{
    if (isReflectionListFull())
        return false;
    // The first path found to an image wins; later ones do not use up the limit.
    for (int i = 0; i < numReflections; ++i)
        if (length(reflections[i].imagePosition - n->position) <= kSameImageDistance)
            return false;
    ReflectionInfo& r = reflections[numReflections];
    r.imagePosition = n->position;
    r.sourceToReflectionPoint = n->reflectionPoint - source;
    r.reflectionLevel = n->reflectionLevel;
    r.hfCutLevel = n->hfCutLevel;
    r.order = n->order;
    ++numReflections;
    return true;
}

} // namespace ZEV

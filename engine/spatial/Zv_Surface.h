#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Zv_Types.h"

namespace ZEV {

// Acoustic properties of one wall or object.
struct ZvSurfaceProperties {
    float reflectionLevel = 1.0f;
    float hfCutLevel = 1.0f;
    float occlusionLevel = 0.3f;
};

// One face of a surface: outward normal, centre (also a point of its plane)
// and the indices of its four corners in the surface's corner list.
struct ZvFace {
    ZvVector normal;
    ZvVector centre;
    int32_t cornerIndex[4] = { 0, 0, 0, 0 };
};

// A cell of an occupancy grid. The surface only stores pointers to cells.
struct GridCell;

// One wall or object of the room model: an oriented box or, when one extent
// is thin (below 0.1), a flat rectangle. Its own frame is x along right,
// y along up and z along forward; scale holds the full extents on those axes.
//
// Not copyable: facingFaces points into the surface's own faces.
class Surface {
public:
    enum ShapeKind { kBox = 0, kFlat = 1, kDegenerate = 2 };
    static int const kNumFaces = 8;
    static int const kMaxFacingFaces = 3;

    Surface();
    ~Surface();
    Surface(Surface const&) = delete;
    Surface& operator=(Surface const&) = delete;

    // ---- geometry set-up
    void setSurfaceGeometry(ZvVector centre, ZvVector forward, ZvVector up, ZvVector scale);
    // Re-derives shape, corners and faces from the stored frame (right is kept).
    void surfaceUpdate();
    void setParentMeshGeometry(ZvVector centre, ZvVector forward, ZvVector up, ZvVector scale);
    // Copies the parent object's triangle mesh (three floats per vertex in the
    // parent's unit frame, three vertex indices per triangle).
    void setSurfacePolyhedron(float const* vertices, int const* triangleIndices, int numVertices, int numTriangles);
    void calculateCornerPoints();
    void calculateFaceVectors();

    // ---- plain queries
    void getFaceCorners(ZvFace const* face, ZvVector* out) const;
    // Null outside 0..7.
    ZvFace* getFaceByIndex(int index);
    // World direction to own frame and back; the ByMesh forms use the parent axes.
    void rotationMatrixAnti(ZvVector* v) const;
    void rotationMatrixClock(ZvVector* v) const;
    void rotationMatrixAntiByMesh(ZvVector* v) const;
    void rotationMatrixClockByMesh(ZvVector* v) const;
    // Writes the matrix whose columns are the parent right, up and forward axes.
    void rotationMatrixClockByMesh(float (*m)[3]) const;
    void getMinMaxCoordValues(ZvVector& min, ZvVector& max) const;
    bool isPointInTransform(ZvVector p) const;
    ZvVector findClosestPointOnSurfaceToCoord(ZvVector p) const;
    bool isCoordinateOnFrontSideOfPlane(ZvVector coord, ZvVector planeNormal, ZvVector planePoint) const;

    // ---- visibility and occlusion (they write scratch fields of the surface)
    ZvFace** findFacesFacingPoint_stricter(int* count, ZvVector point);
    bool findLineAndSurfaceIntersectCoord(ZvVector p0, ZvVector p1, ZvVector planeNormal, ZvVector planePoint,
                                          ZvVector* out) const;
    bool isHullOccluding(ZvVector a, ZvVector b);
    bool isHullOccluding(ZvVector a, ZvVector b, ZvVector* out);
    void calculateOcclusionWidthAndArea(ZvVector p0, ZvVector p1);
    bool isBoxOccluding(ZvVector a, ZvVector b, float const* projection);
    bool isThereLineOfSightPastFace(ZvVector a, ZvVector b, ZvFace const* face, int numCorners,
                                    float const* projection);
    bool isAngleToFaceLargeEnough(ZvVector, ZvVector*, ZvVector) const { return true; }

    // ---- properties, flags and identity
    void setSurfaceProperties(ZvSurfaceProperties p) { properties = p; }
    ZvSurfaceProperties getProperties() const { return properties; }
    float getSurfaceReflectionLevel() const { return properties.reflectionLevel; }
    float getSurfaceHfCutLevel() const { return properties.hfCutLevel; }
    float getSurfaceOcclusionLevel() const { return properties.occlusionLevel; }
    void setEnabled(bool on) { enabled = on; }
    bool getIsEnabled() const { return enabled; }
    void setIsFoundForProcessing(bool f) { isFoundForProcessing = f; }
    bool getIsFoundForProcessing() const { return isFoundForProcessing; }
    void setIsFoundForStraightLineOcclusion(bool f) { isFoundForStraightLineOcclusion = f; }
    bool getIsFoundForStraightLineOcclusion() const { return isFoundForStraightLineOcclusion; }
    void setIsFoundInRadialSearch(bool f) { isFoundInRadialSearch = f; }
    bool getIsFoundInRadialSearch() const { return isFoundInRadialSearch; }
    void setIsFoundInBeamCast(bool f) { isFoundInBeamCast = f; }
    bool getIsFoundInBeamCast() const { return isFoundInBeamCast; }
    void setUniqueSurfaceId(int id) { uniqueSurfaceId = id; }
    int getUniqueSurfaceId() const { return uniqueSurfaceId; }
    ZvVector getSurfaceCentre() const { return centre; }
    ZvVector getSurfaceForward() const { return forward; }
    ZvVector getSurfaceUp() const { return up; }
    ZvVector getSurfaceScale() const { return scale; }
    float getOcclusionArea() const { return occlusionArea; }
    float getOcclusionWidth() const { return occlusionWidth; }

    // ---- occupancy grid cells
    void resetNumberOfCellsInOccupancy(int capacity);
    int getNumberOfCellsInOccupancy() const { return numberOfCellsInOccupancy; }
    // Ignored once the capacity is reached.
    void storeOccupiedCell(GridCell* cell);
    // Null outside the stored cells.
    GridCell* retrieveGridCell(int index) const;

private:
    void deriveShape();
    ZvVector toLocal(ZvVector p) const;
    ZvVector toWorld(ZvVector local) const;
    // The corner list of the current shape (null when degenerate) and its length.
    ZvVector const* currentCorners(int* count) const;
    void projectCorner(ZvVector corner, ZvVector from, float const* projection, int slot);
    bool isProjectedFaceAroundSegment(ZvFace const* face, ZvVector const* corners, ZvVector a,
                                      float const* projection);
    bool findHullCrossings(ZvVector a, ZvVector b, ZvVector* out, bool needTwo);

    ZvFace faces[kNumFaces];
    ZvFace* facingFaces[kMaxFacingFaces] = { nullptr, nullptr, nullptr };
    ZvVector boxCorners[8];
    ZvVector flatCorners[4];
    float projectedCorners[16] = {};
    ZvVector cornerTemplate[8];
    ZvVector faceCentreTemplate[6];
    ZvSurfaceProperties properties;
    bool enabled = true;
    bool isFoundForProcessing = false;
    bool isFoundForStraightLineOcclusion = false;
    bool isFoundInRadialSearch = false;
    bool isFoundInBeamCast = false;
    ZvVector scale, halfScale;
    ZvVector centre, forward, up, right;
    ZvVector parentCentre, parentForward, parentUp, parentRight, parentScale;
    std::vector<float> meshVertices;
    std::vector<int32_t> meshTriangles;
    std::vector<float> meshTransformedVertices;
    int32_t numMeshVertices = 0;
    int32_t numMeshTriangles = 0;
    int32_t uniqueSurfaceId = -1;
    int32_t numberOfCellsInOccupancy = 0;
    float occlusionArea = 0.0f;
    float occlusionWidth = 0.0f;
    std::vector<GridCell*> occupiedCells;
    int32_t shapeKind = kBox;
    ZvVector planePoint { 0.0f, 0.0f, 1.0f };
    ZvVector planeNormal { 0.0f, 0.0f, 1.0f };
    ZvVector planeAxisU { 0.0f, 1.0f, 0.0f };
    ZvVector planeAxisV { 1.0f, 0.0f, 0.0f };
    float planeExtentV = 1.0f;
    float planeExtentU = 1.0f;
};

} // namespace ZEV

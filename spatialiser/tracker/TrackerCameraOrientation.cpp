#include "spatialiser/tracker/TrackerCameraOrientation.h"

namespace ZEV {

std::pair<int, Aed> TrackerCameraOrientation::getUpdatedCameraLookAt(Aed step)
{
    constexpr float kLargestStep = 10.0f;
    float const dA = step.azimuth, dE = step.elevation;
    if (dA > kLargestStep || dE < -kLargestStep || dE > kLargestStep || dA < -kLargestStep)
        return { kLost, Aed {} };

    float elevation = lookAt.elevation + dE;
    float azimuth = lookAt.azimuth + dA;

    // Over a pole the camera lands 5 degrees back on the other side, turned about.
    int status = kFollowed;
    bool const overPole = elevation >= 89.0f || elevation <= -89.0f;
    if (overPole) {
        elevation = elevation >= 89.0f ? 180.0f - elevation - 5.0f : 5.0f - (elevation + 180.0f);
        azimuth = azimuth >= 0.0f ? azimuth - 180.0f : azimuth + 180.0f;
        ++poleCrossings;
        status = kTurnedAtPole;
    } else {
        poleCrossings = 0;
    }

    // Across the seam the wrap is 354 degrees: the camera lands 6 degrees inside.
    bool wrapped = true;
    if (azimuth >= 180.0f)
        azimuth = azimuth - 360.0f + 6.0f;
    else if (azimuth <= -180.0f)
        azimuth = azimuth + 360.0f - 6.0f;
    else
        wrapped = false;
    seamWraps = wrapped ? seamWraps + 1 : 0;

    if (seamWraps > 2 || poleCrossings >= 3)
        status = kLost;
    lookAt = { azimuth, elevation, lookAt.distance };
    return { status, lookAt };
}

} // namespace ZEV

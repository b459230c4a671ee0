#pragma once
// Where the tracker view's camera looks, and when the object it follows
// counts as lost: a step of more than 10 degrees, or a third consecutive
// step across the azimuth seam or over a pole.
#include "engine/core/Zv_Types.h"

#include <utility>

namespace ZEV {

class TrackerCameraOrientation {
public:
    static constexpr int kFollowed = 2;
    static constexpr int kTurnedAtPole = 3;
    static constexpr int kLost = 4;

    explicit TrackerCameraOrientation(Aed lookAt) : lookAt(lookAt) {}

    void setCameraLookAt(Aed direction) { lookAt = direction; }
    Aed getCameraLookAt() const { return lookAt; }

    // Moves the look-at direction by the step (degrees); returns the status
    // and the new direction ({0, 0, 0} and no change when lost by the step).
    std::pair<int, Aed> getUpdatedCameraLookAt(Aed step);

private:
    Aed lookAt;
    int seamWraps = 0;
    int poleCrossings = 0;
};

} // namespace ZEV

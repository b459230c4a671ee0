/*
 * Producer and consumer trade slot numbers through one atomic, so each slot has a single holder at
 * a time.
 */
#include "engine/spatial/Zv_ImagePointHandOver.h"

#include <algorithm>

namespace ZEV {

void ImagePointHandOver::publish(ReflectionInfo const* points, int count, float roomGain)
{
    Set& set = slots[back];
    set.count = count;
    set.roomGain = roomGain;
    set.hasPoints = points != nullptr;
    if (points)
        std::copy(points, points + std::max(0, std::min(count, kMaxPoints)), set.points);
    back = middle.exchange(back | kFresh, std::memory_order_acq_rel) & 3;
}

ImagePointHandOver::Set const* ImagePointHandOver::takeNewest()
{
    if (!(middle.load(std::memory_order_relaxed) & kFresh))
        return nullptr;
    // This exchange makes the set's contents visible; front goes back without kFresh, so an
    // immediate second call returns null.
    front = middle.exchange(front, std::memory_order_acq_rel) & 3;
    return &slots[front];
}

} // namespace ZEV

#pragma once

#include <memory>

namespace ZEV {

namespace staple {
class TrackerStaple;
}

// A rectangle: top-left corner (y grows downwards), width and height.
struct RectRegion {
    float x;
    float y;
    float width;
    float height;
};

// status 2: located, region valid; 3: tracking failed, region all zeros.
struct RectInfo {
    int status;
    RectRegion region;
};

enum class TrackerType : int { Staple = 1 };

// Follows an object through frames: given a rectangle once, then answers each
// frame with the rectangle where the object now is. All calls from one thread.
class IPuckTracker {
public:
    // width x height pixels of 4 bytes (blue, green, red, ignored), rows of
    // width x 4 bytes without padding; owned by the caller.
    struct VideoFrame {
        int width;
        int height;
        unsigned char* data;
    };

    virtual ~IPuckTracker() = default;
    // region in application units; width and height: the frame size in pixels.
    virtual void initializeTrackerWithRegion(RectRegion region, int width, int height) = 0;
    virtual RectInfo getTrackerLocation(VideoFrame& frame) = 0;
    // 4 in the failed state, else 3.
    virtual int getTrackerStatus() const = 0;
};

// Converts between application units and tracker pixels and keeps the failed state.
class BasePuckTracker : public IPuckTracker {
public:
    BasePuckTracker(float scale, bool flip);
    int getTrackerStatus() const override;

protected:
    void rescaleApplicationRectToTrackerRect(RectRegion& rect) const;
    void rescaleTrackerRectToApplicationRect(RectRegion& rect) const;

    bool failed = false;
    float scale;  // tracker pixels per application unit
    bool flip;    // frames arrive bottom row first
};

class StaplePuckTracker final : public BasePuckTracker {
public:
    StaplePuckTracker(float scale, bool flip);
    ~StaplePuckTracker() override;

    void initializeTrackerWithRegion(RectRegion region, int width, int height) override;
    RectInfo getTrackerLocation(VideoFrame& frame) override;

private:
    std::unique_ptr<staple::TrackerStaple> tracker;
};

// A new tracker of the type, or an empty pointer for an unknown type.
std::unique_ptr<IPuckTracker> getTracker(TrackerType type, float scale, bool flip);

} // namespace ZEV

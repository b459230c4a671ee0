/*
 * Adapts the Staple tracker to application units and raw frame buffers. Initialisation scales the
 * region to tracker pixels and builds a new tracker; each later call wraps the frame, updates the
 * tracker and scales its rectangle back. Error codes and standard or OpenCV exceptions from the
 * tracker all end in the failed flag. Once set, it makes every location call fail until an
 * initialisation succeeds.
 */
#include "staple_tracker/PuckTracker.h"

#include "staple_tracker/Logger.h"
#include "staple_tracker/TrackerStaple.h"

#include <cmath>
#include <exception>

namespace ZEV {

namespace {
staple::TrackerParams puckTrackerParams()
{
    staple::TrackerParams p;
    p.fixedArea = 22500;
    p.cellSize = 4;
    p.binsPerChannel = 32;
    p.outputSigmaFactor = 0.0625f;
    p.lambda = 0.001f;
    p.learningRateCf = 0.01f;
    p.histogramSize = 32768;
    p.learningRatePwp = 0.04f;
    p.innerPadding = 0.2f;
    p.mergeFactor = 0.3f;
    p.scaleAdaptation = true;
    p.scaleCellSize = 4.0f;
    p.learningRateScale = 0.025f;
    p.scaleSigmaFactor = 0.25f;
    p.numScales = 5;
    p.scaleModelFactor = 1.0f;
    p.scaleStep = 1.02f;
    p.scaleModelMaxArea = 512;
    return p;
}

RectInfo failedResult()
{
    return RectInfo{3, RectRegion{0.0f, 0.0f, 0.0f, 0.0f}};
}
} // namespace

BasePuckTracker::BasePuckTracker(float scale_, bool flip_) : scale(scale_), flip(flip_) {}

int BasePuckTracker::getTrackerStatus() const
{
    // These codes differ from RectInfo::status: here 3 means not failed, there it means tracking
    // failed.
    return failed ? 4 : 3;
}

void BasePuckTracker::rescaleApplicationRectToTrackerRect(RectRegion& rect) const
{
    if (scale == 1.0f)
        return;
    rect.x *= scale;
    rect.y *= scale;
    rect.width *= scale;
    rect.height *= scale;
}

void BasePuckTracker::rescaleTrackerRectToApplicationRect(RectRegion& rect) const
{
    if (scale == 1.0f)
        return;
    rect.x /= scale;
    rect.y /= scale;
    rect.width /= scale;
    rect.height /= scale;
}

StaplePuckTracker::StaplePuckTracker(float scale_, bool flip_) : BasePuckTracker(scale_, flip_) {}

StaplePuckTracker::~StaplePuckTracker() = default;

void StaplePuckTracker::initializeTrackerWithRegion(RectRegion region, int width, int height)
{
    rescaleApplicationRectToTrackerRect(region);
    // Halves to even (the default rounding mode).
    const cv::Rect_<float> rect(std::nearbyint(region.x), std::nearbyint(region.y),
                                std::nearbyint(region.width), std::nearbyint(region.height));
    int result = 2;
    try {
        // The old tracker goes first, so if construction throws, the pointer is empty and no stale
        // tracker can answer. If initImpl fails the object remains, and the failed flag keeps it
        // from being used.
        tracker.reset();
        tracker = std::make_unique<staple::TrackerStaple>(puckTrackerParams(), true);
        result = tracker->initImpl(rect, cv::Size(width, height));
    } catch (const cv::Exception&) {
        result = 2;
    } catch (const std::exception&) {
        result = 2;
    }
    if (result != 0) {
        Logger(Logger::Error) << "Initialization failed, try again!";
        failed = true;
        return;
    }
    failed = false;
}

RectInfo StaplePuckTracker::getTrackerLocation(VideoFrame& frame)
{
    RectInfo info{1, RectRegion{0.0f, 0.0f, 0.0f, 0.0f}};
    // A call before any initialisation also lands here and sets the failed state.
    if (!tracker || failed) {
        failed = true;
        return failedResult();
    }
    int result = 1;
    cv::Rect_<float> rect(0.0f, 0.0f, 0.0f, 0.0f);
    try {
        // Wraps the caller's memory without copying, so the flip below reverses the rows in the
        // caller's own buffer. The buffer must stay valid for the whole call.
        cv::Mat pixels(frame.height, frame.width, CV_8UC4, frame.data, static_cast<std::size_t>(frame.width) * 4);
        if (flip)
            cv::flip(pixels, pixels, 0);
        result = tracker->updateImpl(pixels, rect);
    } catch (const cv::Exception&) {
        result = 1;
    } catch (const std::exception&) {
        result = 1;
    }
    if (result != 0) {
        Logger(Logger::Error) << "Tracker Failed";
        failed = true;
        return failedResult();
    }
    info.status = 2;
    info.region = RectRegion{rect.x, rect.y, rect.width, rect.height};
    rescaleTrackerRectToApplicationRect(info.region);
    return info;
}

std::unique_ptr<IPuckTracker> getTracker(TrackerType type, float scale, bool flip)
{
    if (type == TrackerType::Staple)
        return std::make_unique<StaplePuckTracker>(scale, flip);
    return nullptr;
}

} // namespace ZEV

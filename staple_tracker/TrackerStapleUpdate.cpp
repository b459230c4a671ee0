// The per-frame update and the localisation worker. In asynchronous mode the
// calling thread hands the worker a request (a copy of what the localisation
// reads), trains on the frame meanwhile, and applies the worker's results
// when the frame's rectangle arrives.
#include "staple_tracker/TrackerStaple.h"

#include "staple_tracker/StapleUtils.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <limits>

namespace ZEV::staple {

namespace {
// How long the calling thread waits for a frame's rectangle before it gives
// the object up (the worker may have stopped).
constexpr auto kRectangleWait = std::chrono::milliseconds(500);

bool isFinite(const cv::Rect_<float>& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
} // namespace

int TrackerStaple::updateImpl(const cv::Mat& frame, cv::Rect_<float>& rect)
{
    // A refused frame returns 2 and leaves lost as it was. The other codes are 0 with rect filled
    // in, 1 for no usable rectangle, or whatever non-zero code trainModel gives.
    if (frame.channels() != 4 || frame.data == nullptr || frame.dims == 0 || frame.empty()
        || frame.cols != frameSize.width || frame.rows != frameSize.height)
        return 2;
    const bool centreInside = centre.x >= 0.0f && centre.x < static_cast<float>(frame.cols)
                              && centre.y >= 0.0f && centre.y < static_cast<float>(frame.rows);
    // lost latches: nothing in this function clears it, so every later frame of the right kind
    // returns 1 here.
    if (!centreInside || lost) {
        lost = true;
        return 1;
    }
    const cv::Rect_<float> overlap
        = targetRect & cv::Rect_<float>(0.0f, 0.0f, static_cast<float>(frame.cols), static_cast<float>(frame.rows));
    // Written as a negation so that NaN sizes, which fail every comparison, count as no overlap
    // too.
    if (!(overlap.width > 0.0f && overlap.height > 0.0f)) {
        lost = true;
        return 1;
    }

    try {
        // The localisation reads frameBgr as well, so it may be rewritten only while none is
        // running. calculateROI publishes its rectangle last, after its final use of the image.
        cv::cvtColor(frame, frameBgr, cv::COLOR_BGRA2BGR);

        if (!firstFrame) {
            if (!scaleRegionWithinBounds(frameBgr))
                return 1;
            request.centre = centre;
            request.trainingCentre = trainingCentre;
            request.bgArea = bgArea;
            request.targetSize = targetSize;
            request.currentScaleFactor = currentScaleFactor;
            request.areaResizeFactor = areaResizeFactor.load();
            request.bgHist = bgHist;
            request.fgHist = fgHist;
            if (async) {
                // The request must be complete and the flag raised before the signal, or the woken
                // worker would find nothing to do.
                workPending.exchange(true);
                worker.signal();
            } else {
                calculateROI();
                // This frame's localisation is known before training, as the
                // worker would have written it.
                const std::uint64_t written = rectWriteCount.load();
                // Only peeks: the read count stays, so the same result is taken again below for
                // its rectangle. With 5 written, the newest is in slot (5 - 1) % 2 = 0.
                if (written != rectReadCount.load())
                    applyLocalisation(rectRing[(written - 1) % 2]);
            }
        }

        // In asynchronous mode this region may come from this frame or an earlier one, depending
        // on how far the worker has got.
        if (roiWriteCount.load() != roiReadCount.load()) {
            const RoiResult& roi = roiRing[roiReadCount.load() % 2];
            trainingCentre = roi.centre;
            bgArea = roi.bgArea;
            fgArea = roi.fgArea;
            roiReadCount.fetch_add(1);
        }

        const int trained = trainModel();
        if (trained != 0)
            return trained;

        if (!firstFrame) {
            const auto deadline = std::chrono::steady_clock::now() + kRectangleWait;
            while (rectWriteCount.load() == rectReadCount.load()) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    // The worker may still read this frame: never rewrite it.
                    lost = true;
                    return 1;
                }
                sched_yield();
            }
        }

        if (rectWriteCount.load() != rectReadCount.load()) {
            // Copied before the count advances, because the worker may refill the slot from then
            // on.
            const RectResult result = rectRing[rectReadCount.load() % 2];
            rectReadCount.fetch_add(1);
            targetRect = result.rect;
            applyLocalisation(result);
        }

        // A failed localisation returns here without setting lost. If targetRect stays NaN, the
        // overlap test of the next call sets it.
        if (!isFinite(targetRect))
            return 1;
        if (utils::isRegionWithinBounds(frameBgr, targetRect)) {
            firstFrame = false;
            rect = targetRect;
            return 0;
        }
        lost = true;
        return 1;
    } catch (...) {
        // A localisation may still be running on this frame: give the object up.
        lost = true;
        throw;
    }
}

void TrackerStaple::applyLocalisation(const RectResult& result)
{
    centre = result.centre;
    targetSize = result.targetSize;
    currentScaleFactor = result.currentScaleFactor;
    areaResizeFactor.store(result.areaResizeFactor);
}

// Runs on the worker, or on the calling thread in synchronous mode. It reads request rather than
// the live members because updateImpl overwrites trainingCentre and bgArea meanwhile.
void TrackerStaple::calculateROI()
{
    RectResult result;
    result.centre = request.centre;
    result.targetSize = request.targetSize;
    result.currentScaleFactor = request.currentScaleFactor;
    result.areaResizeFactor = request.areaResizeFactor;
    RoiResult roi{};

    const std::uint64_t read = trainingReadCount.load();
    if (trainingWriteCount.load() == read) {
        // Without a training result an empty rectangle is still published, so the calling thread
        // need not wait until its deadline.
        result.rect = cv::Rect_<float>(request.centre.x, request.centre.y, 0.0f, 0.0f);
    } else {
        const TrainingResults& slot = trainingStore[read % 2];
        result.centre = getTranslationCentre(frameBgr, request.centre, slot.hfNum, slot.hfDen);
        const ScaleResult s = getScalePatch(frameBgr, slot.sfNum, slot.sfDen, result);
        // slot refers into trainingStore, so it counts as read only after both calls have finished
        // with it.
        trainingReadCount.fetch_add(1);
        roi = RoiResult{result.centre, s.bgArea, s.fgArea, s.targetSize};
        // From centre to corner: centre (100, 80) with size 40 x 20 gives x = 80, y = 70.
        result.rect = cv::Rect_<float>(result.centre.x - s.targetSize.width * 0.5f,
                                       result.centre.y - s.targetSize.height * 0.5f, s.targetSize.width,
                                       s.targetSize.height);
    }

    // The region goes out before the rectangle: the rectangle ends the caller's wait, and the
    // region must be there for the next frame.
    const std::uint64_t roiWritten = roiWriteCount.load();
    // With 7 written and 5 read both slots are unread, so the new result is dropped. The count
    // advances only once the slot is filled.
    if (roiWritten - roiReadCount.load() < 2) {
        roiRing[roiWritten % 2] = roi;
        roiWriteCount.fetch_add(1);
    }
    const std::uint64_t rectWritten = rectWriteCount.load();
    if (rectWritten - rectReadCount.load() < 2) {
        rectRing[rectWritten % 2] = result;
        rectWriteCount.fetch_add(1);
    }
}

// Answers for a localisation that threw: it returns the request's own values, and the NaN
// rectangle ends the caller's wait at once.
void TrackerStaple::publishFailure()
{
    RectResult result;
    result.centre = request.centre;
    result.targetSize = request.targetSize;
    result.currentScaleFactor = request.currentScaleFactor;
    result.areaResizeFactor = request.areaResizeFactor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    result.rect = cv::Rect_<float>(nan, nan, nan, nan);
    const std::uint64_t written = rectWriteCount.load();
    if (written - rectReadCount.load() < 2) {
        rectRing[written % 2] = result;
        rectWriteCount.fetch_add(1);
    }
}

void TrackerStaple::doTrackerWork()
{
    // exchange takes the request and clears the flag in one step, so a wake-up without a new
    // request does no work.
    if (!async || !workPending.exchange(false))
        return;
    // An error must not end the worker: the calling thread waits for a rectangle.
    try {
        calculateROI();
    } catch (const cv::Exception&) {
        publishFailure();
    } catch (const std::exception&) {
        publishFailure();
    }
}

} // namespace ZEV::staple

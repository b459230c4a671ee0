// Training of the colour histograms, the translation filter and the scale
// filter on the current frame, and publication of the filters for the next
// localisation. Runs on the calling thread.
#include "staple_tracker/TrackerStaple.h"

#include "staple_tracker/StapleUtils.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace ZEV::staple {

// Updates the models from the current frame and publishes copies of both filters in a two-slot
// store. The histograms and the translation filter learn from one shared patch; the scale filter
// follows only if the scale region still touches the frame, otherwise trainModel returns 1 with
// the first two already updated and nothing published. The first training after initialisation
// sets the models, and later ones blend into them at their own learning rates. The histograms are
// not part of the store, since localisation gets them through its request.
int TrackerStaple::trainModel()
{
    trainTranslationModel(frameBgr, bgArea, trainingCentre, hfNum, hfDen);
    if (!scaleRegionWithinBounds(frameBgr))
        return 1;
    trainScaleModel(frameBgr, sfNum, sfDen);

    const std::uint64_t written = trainingWriteCount.load();
    // Both slots are still unread. Skipping this snapshot loses no learning, as the running
    // averages carry it into the next one published.
    if (written - trainingReadCount.load() == 2)
        return 0;
    // Independent copies: later training never changes a published snapshot.
    TrainingResults& slot = trainingStore[written % 2];
    slot.hfNum.resize(hfNum.size());
    slot.hfDen.resize(hfDen.size());
    for (std::size_t i = 0; i < hfNum.size(); ++i)
        hfNum[i].copyTo(slot.hfNum[i]);
    for (std::size_t i = 0; i < hfDen.size(); ++i)
        hfDen[i].copyTo(slot.hfDen[i]);
    sfNum.copyTo(slot.sfNum);
    sfDen.copyTo(slot.sfDen);
    // Comes last, so that a reader who sees the new count finds the slot completely written.
    trainingWriteCount.fetch_add(1);
    return 0;
}

void TrackerStaple::trainTranslationModel(const cv::Mat& frame, cv::Size area, cv::Point_<float> at,
                                          std::vector<cv::Mat>& num, std::vector<cv::Mat>& den)
{
    cv::Mat patch;
    getSubWindow(frame, patch, normBgArea, area, at);
    updateHistModel(patch, firstFrame);
    std::vector<cv::Mat> xtf, newNum, newDen;
    getFeatureMap(patch, xtf);
    calculateTranslationCoeffs(xtf, newNum, newDen);
    if (firstFrame) {
        num = newNum;
        den = newDen;
    } else {
        // Numerators and denominators are averaged separately and divided only in
        // getTranslationCentre. At a rate of 0.01 an old value of 2 and a new one of 3 give 2.01.
        utils::pixelWiseAdd(den, newDen, den, 1.0f - params.learningRateCf, params.learningRateCf);
        utils::pixelWiseAdd(num, newNum, num, 1.0f - params.learningRateCf, params.learningRateCf);
    }
}

void TrackerStaple::calculateTranslationCoeffs(const std::vector<cv::Mat>& xtf, std::vector<cv::Mat>& num,
                                               std::vector<cv::Mat>& den) const
{
    // Scales numerator and denominator alike, so it cancels in their quotient except against
    // lambda, whose relative weight it sets.
    const float inverseArea = 1.0f / static_cast<float>(cfResponseSize.width * cfResponseSize.height);
    utils::pixelWiseMult(xtf, xtf, den, 0, true);
    utils::multiplyConstantToVec(den, inverseArea);
    utils::pixelWiseMult(xtf, yf, num, 0, true);
    utils::multiplyConstantToVec(num, inverseArea);
}

void TrackerStaple::updateHistModel(const cv::Mat& patch, bool first)
{
    const cv::Rect whole(0, 0, bgArea.width, bgArea.height);
    // Gives at least 1 even when the inner block is as wide as the outer one; the clipping below
    // removes what then runs over the edge.
    auto offset = [](int outer, int inner) { return std::max((outer - inner) / 2, 1); };

    cv::Mat bgMask(bgArea, CV_8U, cv::Scalar(1));
    const cv::Rect targetBlock(offset(bgArea.width, targetSize.width), offset(bgArea.height, targetSize.height),
                               targetSize.width, targetSize.height);
    const cv::Rect clippedTarget = targetBlock & whole;
    if (!clippedTarget.empty())
        bgMask(clippedTarget).setTo(0);

    cv::Mat fgMask(bgArea, CV_8U, cv::Scalar(0));
    // In a 100 x 140 background, a 40 x 80 target is cut out from offset 30 and its 28 x 68
    // foreground starts at 36. The 6-pixel band between them counts for neither histogram.
    const cv::Rect objectBlock(offset(bgArea.width, fgArea.width), offset(bgArea.height, fgArea.height),
                               fgArea.width, fgArea.height);
    const cv::Rect clippedObject = objectBlock & whole;
    if (!clippedObject.empty())
        fgMask(clippedObject).setTo(1);

    cv::Mat bgScaled, fgScaled;
    // The masks are drawn in frame pixels, but the counting walks them in step with the patch, so
    // they must take its size.
    utils::scale(bgMask, bgScaled, normBgArea, cv::INTER_LINEAR);
    utils::scale(fgMask, fgScaled, normBgArea, cv::INTER_LINEAR);

    int bgCount = 0, fgCount = 0;
    calculateHistogramCoeffs(patch, bgScaled, fgScaled, bgCount, fgCount);

    // A mask that keeps no pixel leaves its histogram as it was this frame.
    const int bins = std::min(params.histogramSize, kHistogramBins);
    const float rate = params.learningRatePwp;
    for (int i = 0; i < bins; ++i) {
        if (bgCount > 0) {
            // Shares instead of counts make the two histograms comparable although their masks
            // differ in area. If 300 of 6000 pixels fall in a bin, the share is 0.05; at a rate of
            // 0.04 an old 0.10 becomes 0.098.
            const float value = newBgHist[i] / static_cast<float>(bgCount);
            bgHist[i] = first ? value : value * rate + bgHist[i] * (1.0f - rate);
        }
        if (fgCount > 0) {
            const float value = newFgHist[i] / static_cast<float>(fgCount);
            fgHist[i] = first ? value : value * rate + fgHist[i] * (1.0f - rate);
        }
        // calculateHistogramCoeffs adds to these bins, so they must be zero again before the next
        // frame.
        newBgHist[i] = 0.0f;
        newFgHist[i] = 0.0f;
    }
}

void TrackerStaple::calculateHistogramCoeffs(const cv::Mat& patch, const cv::Mat& bgMask,
                                             const cv::Mat& fgMask, int& bgCount, int& fgCount)
{
    for (int y = 0; y < patch.rows; ++y) {
        const auto* px = patch.ptr<cv::Vec3b>(y);
        const auto* bg = bgMask.ptr<uchar>(y);
        const auto* fg = fgMask.ptr<uchar>(y);
        for (int x = 0; x < patch.cols; ++x) {
            // getColorMap looks colours up with the same index; a change to one has to be made in
            // both.
            const int bin = (px[x][0] / 8) * 1024 + (px[x][1] / 8) * 32 + px[x][2] / 8;
            if (bg[x] != 0) {
                newBgHist[bin] += 1.0f;
                ++bgCount;
            }
            if (fg[x] != 0) {
                newFgHist[bin] += 1.0f;
                ++fgCount;
            }
        }
    }
}

void TrackerStaple::trainScaleModel(const cv::Mat& frame, cv::Mat& num, cv::Mat& den)
{
    cv::Mat xsf;
    getScaleFftFHOG(frame, xsf, trainingCentre, currentScaleFactor);
    // The released numerator is what getScalePatch tests before it keeps the present size.
    if (xsf.empty()) {
        // An object thinner than one cell at scale-model size has no scale features.
        num.release();
        den.release();
        return;
    }
    cv::Mat newNum, newDen;
    calculateScaleCoeffs(xsf, newNum, newDen);
    if (firstFrame) {
        num = newNum;
        den = newDen;
    } else {
        cv::addWeighted(num, 1.0f - params.learningRateScale, newNum, params.learningRateScale, 0.0, num);
        cv::addWeighted(den, 1.0f - params.learningRateScale, newDen, params.learningRateScale, 0.0, den);
    }
}

void TrackerStaple::calculateScaleCoeffs(cv::Mat xsf, cv::Mat& num, cv::Mat& den) const
{
    // The numerator keeps a row per feature, while the denominator is one row summed over the
    // features: 868 x 5 and 1 x 5 for a 16 x 31 model and five scales.
    utils::pixelWiseMult(ysf, xsf, num, 0, true);
    cv::Mat energy;
    cv::mulSpectrums(xsf, xsf, energy, 0, true);
    cv::reduce(energy, den, 0, cv::REDUCE_SUM, CV_32F);
}

// An overlap of one pixel is enough, since getSubWindow replicates the frame's edge for the rest.
// With hMin = 4 and a column well inside the frame, a centre at row -1 covers rows -3 to 0 and
// passes; at row -2 the region ends above the frame and fails.
bool TrackerStaple::scaleRegionWithinBounds(const cv::Mat& frame) const
{
    const int wMax = static_cast<int>(std::floor(maxScaleFactor * baseTargetSize.width));
    const int hMin = static_cast<int>(std::floor(baseTargetSize.height * minScaleFactor));
    const int wMin = static_cast<int>(std::floor(baseTargetSize.width * minScaleFactor));
    const int cx = static_cast<int>(std::floor(centre.x));
    const int cy = static_cast<int>(std::floor(centre.y));
    const int top = cy - static_cast<int>(std::floor(static_cast<float>(hMin) * 0.5f));
    const cv::Rect widest(cx - static_cast<int>(std::floor(static_cast<float>(wMax) * 0.5f)), top, wMax, hMin);
    const cv::Rect narrowest(cx - static_cast<int>(std::floor(static_cast<float>(wMin) * 0.5f)), top, wMin, hMin);
    const cv::Rect frameRect(0, 0, frame.cols, frame.rows);
    const cv::Rect a = widest & frameRect;
    const cv::Rect b = narrowest & frameRect;
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0;
}

} // namespace ZEV::staple

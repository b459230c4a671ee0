#pragma once

#include "shell/Static.h"
#include "staple_tracker/EventThread.h"
#include "staple_tracker/TrackerParams.h"

#include <opencv2/core.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace ZEV::staple {

// STAPLE: a correlation filter on FHOG features plus a grey channel, colour
// histograms of object and surroundings, and a one-dimensional scale filter.
//
// updateImpl runs on one calling thread. In asynchronous mode the localisation
// of a frame runs on the worker thread while the calling thread trains on the
// same frame; the two threads meet only through the request (a copy of what
// the localisation reads, published with an atomic flag) and three two-slot
// stores. The object is large: create it on the heap.
class TrackerStaple {
public:
    static constexpr int kFeatureChannels = 28; // 27 FHOG channels and one grey channel
    static constexpr int kHistogramBins = 32768;

    struct TrainingResults {
        std::vector<cv::Mat> hfNum, hfDen;
        cv::Mat sfNum, sfDen;
    };
    struct RoiResult {
        cv::Point_<float> centre;
        cv::Size bgArea, fgArea;
        cv::Size_<float> targetSize;
    };
    struct ScaleResult {
        cv::Size bgArea, fgArea;
        cv::Size_<float> targetSize;
    };

    // The sizes derived at initialisation, for inspection.
    struct Layout {
        cv::Size bgArea, fgArea, normBgArea, cfResponseSize, normTargetSize, normDeltaArea,
            normPwpSearchArea, scaleModelSize;
        float areaResizeFactor, outputSigma, scaleModelShrink, minScaleFactor, maxScaleFactor,
            currentScaleFactor;
        std::vector<float> scaleFactors, scaleLabel;
        cv::Mat label; // the desired translation response, cfResponseSize
    };

    TrackerStaple(const TrackerParams& params, bool async);
    ~TrackerStaple();
    TrackerStaple(const TrackerStaple&) = delete;
    TrackerStaple& operator=(const TrackerStaple&) = delete;

    // 0 accepted, 2 refused (then nothing changes): a side below 1 pixel or
    // not smaller than the frame's, or a NaN or infinite field.
    [[nodiscard]] int initImpl(const cv::Rect_<float>& rect, cv::Size frameSize);
    // 0 located (rect is the new rectangle), 1 lost or failed, 2 frame refused.
    [[nodiscard]] int updateImpl(const cv::Mat& frame, cv::Rect_<float>& rect);

    void initData(const cv::Rect_<float>& rect);
    void initHanningWindows();
    static void printMatrix(cv::Mat& m, bool convert);

    Layout layout() const;

private:
    // What one localisation reads, copied for it by the calling thread.
    struct Request {
        cv::Point_<float> centre;
        cv::Point_<float> trainingCentre;
        cv::Size bgArea;
        cv::Size targetSize;
        float currentScaleFactor = 1.0f;
        float areaResizeFactor = 1.0f;
        std::array<float, kHistogramBins> bgHist{}, fgHist{};
    };
    // A reported rectangle with the localisation's own state, applied by the
    // calling thread when it takes the rectangle.
    struct RectResult {
        cv::Rect_<float> rect;
        cv::Point_<float> centre;
        cv::Size targetSize;
        float currentScaleFactor = 1.0f;
        float areaResizeFactor = 1.0f;
    };
    struct Areas {
        cv::Size bg, fg;
    };

    // Set-up
    Areas deriveAreas(cv::Size target) const;
    void deriveSizes();
    void createLabel();
    void setupScales();

    // Localisation
    void getSubWindow(const cv::Mat& frame, cv::Mat& out, const cv::Size& modelSize,
                      const cv::Size& windowSize, cv::Point_<float> centre) const;
    void getFeatureMap(const cv::Mat& patch, std::vector<cv::Mat>& out) const;
    cv::Point_<float> getTranslationCentre(const cv::Mat& frame, cv::Point_<float> centre,
                                           const std::vector<cv::Mat>& hfNum,
                                           const std::vector<cv::Mat>& hfDen);
    void cropFilterResponse(const cv::Mat& response, cv::Mat& out) const;
    void getColorMap(const cv::Mat& patch, cv::Mat& out) const;
    void getCenterLikelihood(const cv::Mat& likelihood, cv::Mat& out) const;
    void getScaleFftFHOG(const cv::Mat& frame, cv::Mat& out, cv::Point_<float> centre,
                         float scaleFactor) const;
    ScaleResult getScalePatch(const cv::Mat& frame, const cv::Mat& sfNum, const cv::Mat& sfDen,
                              RectResult& state) const;

    // Training
    [[nodiscard]] int trainModel();
    void trainTranslationModel(const cv::Mat& frame, cv::Size bgArea, cv::Point_<float> centre,
                               std::vector<cv::Mat>& hfNum, std::vector<cv::Mat>& hfDen);
    void trainScaleModel(const cv::Mat& frame, cv::Mat& sfNum, cv::Mat& sfDen);
    void updateHistModel(const cv::Mat& patch, bool firstFrame);
    bool scaleRegionWithinBounds(const cv::Mat& frame) const;
    void calculateTranslationCoeffs(const std::vector<cv::Mat>& xtf, std::vector<cv::Mat>& num,
                                    std::vector<cv::Mat>& den) const;
    void calculateScaleCoeffs(cv::Mat xsf, cv::Mat& num, cv::Mat& den) const;
    void calculateHistogramCoeffs(const cv::Mat& patch, const cv::Mat& bgMask, const cv::Mat& fgMask,
                                  int& bgCount, int& fgCount);

    // Frame update and hand-over
    void calculateROI();
    void doTrackerWork();
    void publishFailure();
    void applyLocalisation(const RectResult& result);

    TrackerParams params;
    bool firstFrame = true;
    cv::Size frameSize;
    bool lost = false;
    cv::Rect_<float> targetRect;
    cv::Point_<float> centre;
    cv::Size targetSize;
    cv::Size bgArea;
    cv::Size fgArea;
    std::atomic<float> areaResizeFactor{0.0f};
    cv::Size normBgArea;
    cv::Size cfResponseSize;
    cv::Size normTargetSize;
    cv::Size normDeltaArea;
    cv::Size normPwpSearchArea;
    std::vector<cv::Mat> hf;
    cv::Mat_<float> hannWindow;
    cv::Mat yf;
    std::array<float, kHistogramBins> bgHist{}, fgHist{}, newBgHist{}, newFgHist{};
    cv::Mat ysf;
    cv::Mat_<float> scaleWindow;
    cv::Mat_<float> scaleFactors;
    float currentScaleFactor = 1.0f;
    float scaleModelShrink = 1.0f;
    float minScaleFactor = 0.0f, maxScaleFactor = 0.0f;
    cv::Size_<float> baseTargetSize;
    cv::Size scaleModelSize;
    float outputSigma = 0.0f;
    cv::Mat frameBgr;
    const bool async;
    std::atomic<bool> workPending{false};
    ZEV::Static<TrainingResults, 2> trainingStore;
    std::atomic<std::uint64_t> trainingWriteCount{0}, trainingReadCount{0};
    std::vector<cv::Mat> hfNum, hfDen;
    cv::Mat sfNum, sfDen;
    cv::Point_<float> trainingCentre;
    RoiResult roiRing[2];
    std::atomic<std::uint64_t> roiWriteCount{0}, roiReadCount{0};
    RectResult rectRing[2];
    std::atomic<std::uint64_t> rectWriteCount{0}, rectReadCount{0};
    Request request;
    // Last member: started when everything it reads exists, joined before
    // anything it reads is destroyed.
    ZEV::TEventThread<std::function<void()>> worker;
};

} // namespace ZEV::staple

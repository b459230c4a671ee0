// Cost of the object tracker: one update (localisation on the worker while
// the calling thread trains) at two frame sizes, and FHOG of one patch at
// the tracker's working size.
#include "staple_tracker/Fhog.h"
#include "staple_tracker/StapleUtils.h"
#include "staple_tracker/TrackerStaple.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

cv::Mat texturedFrame(cv::Size size, unsigned seed)
{
    cv::Mat bgr(size, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(bgr, cv::RNG::UNIFORM, cv::Scalar(60, 110, 60), cv::Scalar(110, 160, 100));
    cv::GaussianBlur(bgr, bgr, cv::Size(0, 0), 2.0);
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    return bgra;
}

void BM_StapleUpdate(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const cv::Mat background = texturedFrame({side, side}, 1);
    cv::Mat object(side / 8, side / 8, CV_8UC4);
    cv::randu(object, cv::Scalar(0, 0, 150, 255), cv::Scalar(90, 90, 255, 255));
    // The object moves back and forth by 2 pixels, so every update localises.
    cv::Mat frames[2];
    for (int i = 0; i < 2; ++i) {
        frames[i] = background.clone();
        object.copyTo(frames[i](cv::Rect(side / 2 + 2 * i, side / 2, object.cols, object.rows)));
    }
    auto tracker = std::make_unique<ZEV::staple::TrackerStaple>(ZEV::staple::TrackerParams{}, true);
    if (tracker->initImpl(cv::Rect_<float>(side / 2.0f, side / 2.0f, object.cols, object.rows), {side, side}) != 0) {
        state.SkipWithError("initialisation refused");
        return;
    }
    cv::Rect_<float> rect;
    int i = 0;
    for (auto _ : state) {
        if (tracker->updateImpl(frames[i++ % 2], rect) != 0) {
            state.SkipWithError("lost");
            return;
        }
        benchmark::DoNotOptimize(rect);
    }
}
BENCHMARK(BM_StapleUpdate)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FhogPatch150(benchmark::State& state)
{
    cv::Mat patch(150, 150, CV_8UC3);
    cv::randu(patch, 0, 255);
    int hCells = 0, wCells = 0, channels = 0;
    for (auto _ : state) {
        auto H = ZEV::staple::utils::getHOGFeatures(patch, 4, hCells, wCells, channels);
        benchmark::DoNotOptimize(H.get());
    }
}
BENCHMARK(BM_FhogPatch150)->Unit(benchmark::kMicrosecond);

} // namespace

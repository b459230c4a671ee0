#pragma once

// Synthetic video for the tracking tests: a textured object of its own
// colours moving over a textured background, drawn frame by frame.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace trackertest {

inline cv::Mat texture(cv::Size size, unsigned seed, cv::Scalar low, cv::Scalar high, double blur)
{
    cv::Mat t(size, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(t, cv::RNG::UNIFORM, low, high);
    cv::GaussianBlur(t, t, cv::Size(0, 0), blur);
    return t;
}

class SyntheticVideo {
public:
    explicit SyntheticVideo(cv::Size frameSize = {320, 240}, cv::Size objectSize = {40, 30})
        : frameSize_(frameSize),
          background_(texture(frameSize, 1, cv::Scalar(60, 110, 60), cv::Scalar(110, 160, 100), 2.0)),
          object_(texture(objectSize, 2, cv::Scalar(10, 20, 150), cv::Scalar(90, 80, 255), 0.8))
    {
        // A few strong stripes give the object structure of its own.
        for (int x = 0; x < objectSize.width; x += 8)
            cv::line(object_, {x, 0}, {x, objectSize.height - 1}, cv::Scalar(0, 220, 255), 2);
    }

    // The frame with the object (scaled by `scale`) with its top-left corner
    // at `topLeft` (pixels; anything outside the frame is cut off). BGRA.
    cv::Mat draw(cv::Point topLeft, double scale = 1.0) const
    {
        cv::Mat bgr = background_.clone();
        cv::Mat obj = object_;
        if (scale != 1.0)
            cv::resize(object_, obj, cv::Size(), scale, scale, cv::INTER_LINEAR);
        const cv::Rect placed(topLeft, obj.size());
        const cv::Rect visible = placed & cv::Rect(cv::Point(0, 0), frameSize_);
        if (!visible.empty())
            obj(visible - topLeft).copyTo(bgr(visible));
        cv::Mat bgra;
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        return bgra;
    }

    cv::Size objectSize() const { return object_.size(); }

private:
    cv::Size frameSize_;
    cv::Mat background_;
    cv::Mat object_;
};

// Top-left corners along a curve, about `step` pixels apart.
inline std::vector<cv::Point> curvedPath(int frames, double step)
{
    std::vector<cv::Point> path;
    double t = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double x = 140 + 90 * std::sin(t), y = 105 + 60 * std::sin(2 * t) * 0.8;
        path.emplace_back(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        const double dx = 90 * std::cos(t), dy = 96 * std::cos(2 * t);
        t += step / std::max(std::hypot(dx, dy), 1.0);
    }
    return path;
}

} // namespace trackertest

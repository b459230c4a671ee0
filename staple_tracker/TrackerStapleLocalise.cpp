// Localisation of the object in a frame: patches, feature map, translation
// and colour responses, their merge, and the scale search. Everything read
// here that the calling thread may change meanwhile comes from `request`.
#include "staple_tracker/TrackerStaple.h"

#include "staple_tracker/StapleUtils.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace ZEV::staple {

// Searches a frame for the object's position and size. getTranslationCentre cuts the background
// window, correlates its feature spectra with the learned filter, blends in a colour response and
// converts the peak into a new centre; getScalePatch correlates windows of several sizes with the
// scale filter and picks one. The window, feature-map and scale-feature helpers also serve
// training, which may run on the other thread at the same time, so they write their results only
// to the output argument.
void TrackerStaple::getSubWindow(const cv::Mat& frame, cv::Mat& out, const cv::Size& modelSize,
                                 const cv::Size& windowSize, cv::Point_<float> c) const
{
    if (modelSize.width <= 0 || modelSize.height <= 0) {
        out = cv::Mat(0, 0, frame.type());
        return;
    }
    // With c.x = 100.7 and a width of 100 the window covers columns 50 to 149.
    const int x0 = static_cast<int>(std::floor(c.x) - std::floor(static_cast<float>(windowSize.width) * 0.5f));
    const int y0 = static_cast<int>(std::floor(c.y) - std::floor(static_cast<float>(windowSize.height) * 0.5f));
    const int x1 = x0 + windowSize.width;
    const int y1 = y0 + windowSize.height;
    if (windowSize.width < 1 || windowSize.height < 1 || x1 <= 0 || y1 <= 0 || x0 >= frame.cols
        || y0 >= frame.rows) {
        // Nothing of the frame to cut: the nearest frame pixel, at model size.
        const int px = std::clamp(static_cast<int>(std::floor(c.x)), 0, frame.cols - 1);
        const int py = std::clamp(static_cast<int>(std::floor(c.y)), 0, frame.rows - 1);
        out = cv::Mat(modelSize, frame.type(), cv::Scalar(frame.at<cv::Vec3b>(py, px)));
        return;
    }
    const cv::Rect inside(std::max(x0, 0), std::max(y0, 0), std::min(x1, frame.cols) - std::max(x0, 0),
                          std::min(y1, frame.rows) - std::max(y0, 0));
    cv::Mat patch = frame(inside);
    // A window starting at column -10 with a width of 100 keeps 90 frame columns and gets 10
    // replicated ones. The scaling below thus sees the full window, and the object keeps its place
    // and proportions.
    const int top = std::max(-y0, 0), bottom = std::max(y1 - frame.rows, 0);
    const int left = std::max(-x0, 0), right = std::max(x1 - frame.cols, 0);
    if (top > 0 || bottom > 0 || left > 0 || right > 0) {
        cv::Mat padded;
        cv::copyMakeBorder(patch, padded, top, bottom, left, right, cv::BORDER_REPLICATE);
        patch = padded;
    }
    // Without padding or resampling, out shares the frame's pixels, so callers must treat it as
    // read-only.
    utils::scale(patch, out, modelSize, cv::INTER_LINEAR);
}

void TrackerStaple::getFeatureMap(const cv::Mat& patch, std::vector<cv::Mat>& out) const
{
    out.clear();
    out.resize(kFeatureChannels);
    utils::getFHOGTranslation(patch, out, params.cellSize, kFeatureChannels - 1);
    for (int i = 0; i < kFeatureChannels - 1; ++i) {
        // The transform treats the grid as periodic; the window fades the borders so that opposite
        // edges do not meet in a jump. mul needs equal sizes, so the patch must yield a grid of
        // cfResponseSize.
        const cv::Mat windowed = out[i].mul(hannWindow);
        utils::fft(windowed, out[i]);
    }
    cv::Mat small, grey, greyFloat;
    utils::scale(patch, small, cfResponseSize, cv::INTER_LINEAR);
    // Applied to the channels as stored (blue first), as the models were made.
    cv::cvtColor(small, grey, cv::COLOR_RGB2GRAY);
    grey.convertTo(greyFloat, CV_32F);
    greyFloat = greyFloat / 255.0f - 0.5f;
    const cv::Mat windowed = greyFloat.mul(hannWindow);
    utils::fft(windowed, out[kFeatureChannels - 1]);
}

cv::Point_<float> TrackerStaple::getTranslationCentre(const cv::Mat& frame, cv::Point_<float> c,
                                                      const std::vector<cv::Mat>& num,
                                                      const std::vector<cv::Mat>& den)
{
    cv::Mat patch;
    getSubWindow(frame, patch, normBgArea, request.bgArea, c);
    std::vector<cv::Mat> xtf;
    getFeatureMap(patch, xtf);

    // The filter is one numerator per channel over a denominator summed over the channels. lambda
    // goes into the real part, the one computeHF divides by, and keeps frequencies without energy
    // from dividing by zero.
    cv::Mat denSum;
    utils::sumChannels(den, denSum);
    cv::Mat denParts[2];
    cv::split(denSum, denParts);
    denParts[0] += params.lambda;
    cv::merge(denParts, 2, denSum);
    utils::computeHF(num, denSum, hf);

    std::vector<cv::Mat> products;
    // The numerators hold xtf times the conjugate of yf. Conjugating the filter here therefore
    // gives the patch's energy times yf over the denominator, so an unchanged patch roughly
    // reproduces the label, peak included.
    utils::pixelWiseMult(xtf, hf, products, 0, true);
    cv::Mat spectrum, response, cropped, responseCf;
    utils::sumChannels(products, spectrum);
    utils::ifft(spectrum, response);
    cropFilterResponse(response, cropped);
    utils::scale(cropped, responseCf, normDeltaArea, cv::INTER_LINEAR);

    const float factor = request.areaResizeFactor;
    const cv::Size pwpWindow(static_cast<int>(std::round(static_cast<float>(normPwpSearchArea.width) / factor)),
                             static_cast<int>(std::round(static_cast<float>(normPwpSearchArea.height) / factor)));
    cv::Mat pwpPatch, likelihood, responsePwp;
    getSubWindow(frame, pwpPatch, normPwpSearchArea, pwpWindow, c);
    getColorMap(pwpPatch, likelihood);
    getCenterLikelihood(likelihood, responsePwp);

    // The sum needs equal sizes: the filter response was scaled to normDeltaArea, and the colour
    // response has one value per target position in the search area, 127 - 51 + 1 = 77 across.
    const cv::Mat merged = (1.0f - params.mergeFactor) * responseCf + params.mergeFactor * responsePwp;
    cv::Point maxLoc;
    cv::minMaxLoc(merged, nullptr, nullptr, nullptr, &maxLoc);
    // Index 38 of 77 means no movement. A peak at 50 is 12 normalised pixels away, about 9.5 frame
    // pixels at a factor of 1.268.
    return cv::Point_<float>(c.x + static_cast<float>(maxLoc.x - normDeltaArea.width / 2) / factor,
                             c.y + static_cast<float>(maxLoc.y - normDeltaArea.height / 2) / factor);
}

void TrackerStaple::cropFilterResponse(const cv::Mat& response, cv::Mat& out) const
{
    // Counts the response cells that span normDeltaArea, made odd so that zero displacement is the
    // middle one: 77 / 4 gives 19, with 9 cells on either side.
    const int n = static_cast<int>(utils::floor_odd(static_cast<float>(normDeltaArea.width / params.cellSize)));
    const int half = n / 2;
    const int R = response.rows, C = response.cols;
    // Zero displacement sits where the label put its peak: the last row and
    // column for odd sizes, the one before for even sizes.
    const int zeroRow = R % 2 == 1 ? R - 1 : R - 2;
    const int zeroCol = C % 2 == 1 ? C - 1 : C - 2;
    out.create(n, n, CV_32F);
    // C++ remainders keep the sign, hence the second addition for negative indices. With R = 31
    // and n = 19 the rows run from 21 to 30 and then from 0 to 8.
    auto wrap = [](int v, int m) { return ((v % m) + m) % m; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out.at<float>(i, j) = response.at<float>(wrap(zeroRow + i - half, R), wrap(zeroCol + j - half, C));
}

void TrackerStaple::getColorMap(const cv::Mat& patch, cv::Mat& out) const
{
    out.create(patch.size(), CV_32F);
    for (int y = 0; y < patch.rows; ++y) {
        const auto* px = patch.ptr<cv::Vec3b>(y);
        float* dst = out.ptr<float>(y);
        for (int x = 0; x < patch.cols; ++x) {
            // Has to match the index in calculateHistogramCoeffs, which filled the histograms.
            // Each channel is cut to 32 levels, so the values 200, 100, 50 give 25 * 1024 + 12 *
            // 32 + 6 = 25990.
            const int bin = (px[x][0] / 8) * 1024 + (px[x][1] / 8) * 32 + px[x][2] / 8;
            const float fg = request.fgHist[bin];
            const float sum = request.bgHist[bin] + fg;
            // Shares of 0.03 in the object and 0.01 around it give 0.75; a colour found in neither
            // histogram gives 0.
            dst[x] = sum == 0.0f ? 0.0f : fg / sum;
        }
    }
}

// Averages the likelihood under a target-sized box at each position with four lookups. The
// integral image has an extra leading row and column of zeros, which keeps i + h and j + w in
// range.
void TrackerStaple::getCenterLikelihood(const cv::Mat& likelihood, cv::Mat& out) const
{
    const int h = normTargetSize.height, w = normTargetSize.width;
    const int rows = likelihood.rows - h + 1, cols = likelihood.cols - w + 1;
    cv::Mat S;
    cv::integral(likelihood, S, CV_32F);
    out.create(rows, cols, CV_32F);
    const float area = static_cast<float>(h * w);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out.at<float>(i, j) = (S.at<float>(i, j) + S.at<float>(i + h, j + w) - S.at<float>(i + h, j)
                                   - S.at<float>(i, j + w))
                                  / area;
}

// Each scale fills one column and each row follows one feature over the scales, so the row-wise
// transform at the end matches the one-row label spectrum ysf. A 16 x 31 model has 4 x 7 cells and
// 868 rows. With no whole cell the result has no rows, which callers detect with empty().
void TrackerStaple::getScaleFftFHOG(const cv::Mat& frame, cv::Mat& out, cv::Point_<float> c,
                                    float scaleFactor) const
{
    const int rows = (scaleModelSize.height / params.cellSize) * (scaleModelSize.width / params.cellSize) * 31;
    out = cv::Mat::zeros(rows, params.numScales, CV_32F);
    if (rows == 0)
        return;
    for (int i = 0; i < params.numScales; ++i) {
        const cv::Size window(
            static_cast<int>(std::floor(baseTargetSize.width * scaleFactor * scaleFactors(0, i))),
            static_cast<int>(std::floor(scaleFactor * baseTargetSize.height * scaleFactors(0, i))));
        cv::Mat patch, column;
        getSubWindow(frame, patch, scaleModelSize, window, c);
        utils::getFHOGScale(patch, column, params.cellSize);
        column *= scaleWindow(i, 0);
        column.copyTo(out.col(i));
    }
    utils::fft(out, out, true);
}

TrackerStaple::ScaleResult TrackerStaple::getScalePatch(const cv::Mat& frame, const cv::Mat& num,
                                                        const cv::Mat& den, RectResult& state) const
{
    cv::Mat xsf;
    getScaleFftFHOG(frame, xsf, request.trainingCentre, request.currentScaleFactor);
    // Without scale features (an object thinner than one cell) the size stays.
    int best = static_cast<int>(std::ceil(static_cast<float>(params.numScales) * 0.5f)) - 1;
    if (!xsf.empty() && !num.empty()) {
        cv::Mat products, summed;
        // No conjugate here, unlike in the translation search: num already holds ysf times the
        // conjugate of the training features.
        cv::mulSpectrums(num, xsf, products, 0, false);
        cv::reduce(products, summed, 0, cv::REDUCE_SUM, CV_32F);
        cv::Mat denParts[2], numParts[2];
        cv::split(den, denParts);
        denParts[0] += params.lambda;
        cv::split(summed, numParts);
        cv::divide(numParts[0], denParts[0], numParts[0]);
        cv::divide(numParts[1], denParts[0], numParts[1]);
        cv::Mat quotient, response;
        cv::merge(numParts, 2, quotient);
        utils::ifft(quotient, response);
        cv::Point maxLoc;
        cv::minMaxLoc(response, nullptr, nullptr, nullptr, &maxLoc);
        best = maxLoc.x;
    }
    float factor = request.currentScaleFactor * scaleFactors(0, best);
    if (factor < minScaleFactor)
        factor = minScaleFactor;
    if (factor > maxScaleFactor)
        factor = maxScaleFactor;
    // Taken from the base size rather than the previous one, so rounding does not build up over
    // frames: 40 x 80 at a factor of 1.02 becomes 41 x 82.
    const cv::Size size(static_cast<int>(std::round(baseTargetSize.width * factor)),
                        static_cast<int>(std::round(baseTargetSize.height * factor)));
    const Areas areas = deriveAreas(size);
    state.currentScaleFactor = factor;
    state.targetSize = size;
    // The resize factor absorbs the change of size, so patches keep the dimensions the filters
    // were trained with: a 103 x 144 background gives about 1.232.
    state.areaResizeFactor = std::sqrt(static_cast<float>(params.fixedArea)
                                       / static_cast<float>(areas.bg.width * areas.bg.height));
    return ScaleResult{areas.bg, areas.fg,
                       cv::Size_<float>(static_cast<float>(size.width), static_cast<float>(size.height))};
}

} // namespace ZEV::staple

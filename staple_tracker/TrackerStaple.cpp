// Construction, initialisation on a first rectangle and the sizes, windows
// and labels derived from it.
#include "staple_tracker/TrackerStaple.h"

#include "staple_tracker/StapleUtils.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace ZEV::staple {

// Prepares the tracker for one object. initImpl checks the first rectangle and stores the centre
// and frame size, then initData derives the rest in a fixed order: deriveSizes comes first,
// because the window, the translation label and the scale set-up read the sizes it leaves. Both
// labels are stored as spectra, since training multiplies them with feature spectra. The worker's
// job captures this, so the object has to stay where it was constructed.
TrackerStaple::TrackerStaple(const TrackerParams& p, bool asyncMode)
    : params(p), async(asyncMode),
      worker([this] { doTrackerWork(); }, 1000, false, "Tracker: Worker")
{
}

TrackerStaple::~TrackerStaple() = default;

int TrackerStaple::initImpl(const cv::Rect_<float>& rect, cv::Size size)
{
    // Written so that NaN fails: the sizes derived below must fit an int.
    const bool sizeFits = rect.width >= 1.0f && rect.height >= 1.0f && rect.width < static_cast<float>(size.width)
                          && rect.height < static_cast<float>(size.height);
    // Width and height are finite once sizeFits holds, being bounded on both sides. The position
    // is compared with nothing, so it needs its own test.
    if (!sizeFits || !std::isfinite(rect.x) || !std::isfinite(rect.y))
        return 2;
    centre = cv::Point_<float>(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
    trainingCentre = centre;
    // Has to precede initData: deriveAreas limits the background to this size and setupScales
    // takes the largest scale from it.
    frameSize = size;
    initData(rect);
    return 0;
}

void TrackerStaple::initData(const cv::Rect_<float>& rect)
{
    // Makes the next training replace the filters and histograms instead of blending them with
    // those of an earlier object.
    firstFrame = true;
    targetRect = rect;
    targetSize = cv::Size(static_cast<int>(std::round(rect.width)), static_cast<int>(std::round(rect.height)));
    deriveSizes();
    initHanningWindows();
    createLabel();
    setupScales();
}

void TrackerStaple::initHanningWindows()
{
    utils::createHanningWindow(hannWindow, cfResponseSize);
}

// The background adds the mean target side to both dimensions, limited by the frame; the
// foreground takes a fraction of it away. A 40 x 80 target has a mean side of 60, giving a
// background of 100 x 140 and a foreground of 28 x 68.
TrackerStaple::Areas TrackerStaple::deriveAreas(cv::Size target) const
{
    const float avg = static_cast<float>(target.width + target.height) * 0.5f;
    Areas a;
    a.bg.width = static_cast<int>(std::round(avg + static_cast<float>(target.width)));
    a.bg.height = static_cast<int>(std::round(avg + static_cast<float>(target.height)));
    a.bg.width = std::min(a.bg.width, frameSize.width - 1);
    a.bg.height = std::min(a.bg.height, frameSize.height - 1);
    // Background and target differ by an even number of pixels.
    a.bg.width -= (a.bg.width - target.width) % 2;
    a.bg.height -= (a.bg.height - target.height) % 2;
    // A very thin target can give a side of zero or less: 10 x 200 has an inset of 21, so the
    // width is -11. updateHistModel then finds an empty block and counts no foreground pixel.
    a.fg.width = static_cast<int>(std::round(static_cast<float>(target.width) - avg * params.innerPadding));
    a.fg.height = static_cast<int>(std::round(static_cast<float>(target.height) - avg * params.innerPadding));
    a.fg.width += (a.bg.width - a.fg.width) % 2;
    a.fg.height += (a.bg.height - a.fg.height) % 2;
    return a;
}

void TrackerStaple::deriveSizes()
{
    const Areas areas = deriveAreas(targetSize);
    bgArea = areas.bg;
    fgArea = areas.fg;
    // Brings the background to about fixedArea pixels whatever the object's size: 100 x 140 gets a
    // factor of about 1.268 and becomes 127 x 177, or 31 x 44 cells.
    const float factor = std::sqrt(static_cast<float>(params.fixedArea)
                                   / static_cast<float>(bgArea.width * bgArea.height));
    areaResizeFactor.store(factor);
    normBgArea = cv::Size(static_cast<int>(std::round(static_cast<float>(bgArea.width) * factor)),
                          static_cast<int>(std::round(static_cast<float>(bgArea.height) * factor)));
    cfResponseSize = cv::Size(normBgArea.width / params.cellSize, normBgArea.height / params.cellSize);
    // Inverts deriveAreas, where the background is 1.5w + 0.5h wide and 0.5w + 1.5h high; this
    // holds up to rounding and while the frame limit does not apply. 127 x 177 gives a target of
    // 51 x 101, hence a pad of 38 and a delta area of 77 x 77.
    normTargetSize = cv::Size(
        static_cast<int>(std::round(0.75 * normBgArea.width - 0.25 * normBgArea.height)),
        static_cast<int>(std::round(0.75 * normBgArea.height - 0.25 * normBgArea.width)));
    const int pad = std::min((normBgArea.width - normTargetSize.width) / 2,
                             (normBgArea.height - normTargetSize.height) / 2);
    normDeltaArea = cv::Size(2 * pad + 1, 2 * pad + 1);
    normPwpSearchArea = cv::Size(normTargetSize.width + 2 * pad, normTargetSize.height + 2 * pad);
}

void TrackerStaple::createLabel()
{
    outputSigma = static_cast<float>(params.outputSigmaFactor
                                     * std::sqrt(static_cast<double>(normTargetSize.width)
                                                 * normTargetSize.height)
                                     / params.cellSize);
    const float k = -0.5f / (outputSigma * outputSigma);
    const int H = cfResponseSize.height, W = cfResponseSize.width;
    cv::Mat y = cv::Mat::zeros(H, W, CV_32F);
    const int halfH = (H - 1) / 2, startH = (H + 1) / 2 - 1;
    const int halfW = (W - 1) / 2, startW = (W + 1) / 2 - 1;
    // Zero displacement lands on the last row and column (odd sizes).
    for (int o = 0; o <= 2 * halfH; ++o) {
        const int i = o - halfH;
        // The modulo wraps the Gaussian round the edges. With H = 31, displacement 0 falls on row
        // 30 and displacement 1 on row 0; with H = 44 the peak is on row 42 and row 20 keeps its
        // zero. cropFilterResponse relies on these positions.
        const int row = (startH + o) % H;
        for (int p = 0; p <= 2 * halfW; ++p) {
            const int j = p - halfW;
            const int col = (startW + p) % W;
            y.at<float>(row, col) = std::exp(k * static_cast<float>(i * i + j * j));
        }
    }
    utils::fft(y, yf);
}

void TrackerStaple::setupScales()
{
    currentScaleFactor = 1.0f;
    baseTargetSize = cv::Size_<float>(static_cast<float>(targetSize.width), static_cast<float>(targetSize.height));

    const int n = params.numScales;
    const float c = std::ceil(static_cast<float>(n) * 0.5f);
    const float sigma = static_cast<float>(params.scaleSigmaFactor * std::sqrt(static_cast<double>(n)));
    const float k = -0.5f / (sigma * sigma);
    cv::Mat ys(1, n, CV_32F);
    for (int i = 0; i < n; ++i) {
        // d is 0 at index c - 1, the unchanged scale. With n = 5, c is 3, so the label peaks at
        // index 2 and its neighbours are exp(-1.6), about 0.2.
        const float d = static_cast<float>(i + 1) - c;
        ys.at<float>(0, i) = std::exp(k * d * d);
    }
    utils::fft(ys, ysf);

    if (n % 2 == 1) {
        utils::createHanningWindow(scaleWindow, cv::Size(1, n));
    } else {
        // Dropping the first of n + 1 entries puts the window's middle at index n / 2 - 1, where
        // the label of an even n peaks.
        cv::Mat_<float> longer;
        utils::createHanningWindow(longer, cv::Size(1, n + 1));
        scaleWindow = longer.rowRange(1, n + 1).clone();
    }

    scaleFactors.create(1, n);
    // The factors fall as the index rises: 1.0404, 1.02, 1, 0.980 and 0.961 for five scales.
    for (int i = 0; i < n; ++i)
        scaleFactors(0, i) = std::pow(params.scaleStep, c - static_cast<float>(i + 1));

    const float targetArea = static_cast<float>(normTargetSize.width * normTargetSize.height);
    if (params.scaleModelFactor * scaleModelShrink * static_cast<float>(normTargetSize.height)
            * static_cast<float>(normTargetSize.width)
        > static_cast<float>(params.scaleModelMaxArea))
        scaleModelShrink = std::sqrt(static_cast<float>(params.scaleModelMaxArea) / targetArea);
    scaleModelSize = cv::Size(
        static_cast<int>(std::floor(static_cast<float>(normTargetSize.width) * scaleModelShrink)),
        static_cast<int>(std::floor(static_cast<float>(normTargetSize.height) * scaleModelShrink)));

    // Both limits are whole powers of scaleStep, rounded inwards, which needs a step above 1. A 40
    // x 80 target in a 640 x 480 frame could grow 6 times, so its limit is 1.02 to the 90th power,
    // about 5.94.
    const float logStep = std::log(params.scaleStep);
    const float smallest = std::max(5.0f / static_cast<float>(bgArea.width), 5.0f / static_cast<float>(bgArea.height));
    minScaleFactor = std::pow(params.scaleStep, std::ceil(std::log(smallest) / logStep));
    const float largest = std::min(static_cast<float>(frameSize.width) / static_cast<float>(targetSize.width),
                                   static_cast<float>(frameSize.height) / static_cast<float>(targetSize.height));
    maxScaleFactor = std::pow(params.scaleStep, std::floor(std::log(largest) / logStep));
}

void TrackerStaple::printMatrix(cv::Mat& m, bool convert)
{
    cv::Mat first;
    cv::extractChannel(m, first, 0);
    if (convert)
        first.convertTo(first, CV_32F);
    cv::Mat values;
    first.convertTo(values, CV_64F); // for printing only
    for (int r = 0; r < values.rows; ++r) {
        for (int c = 0; c < values.cols; ++c)
            std::cout << values.at<double>(r, c) << " ";
        std::cout << "\n";
    }
    std::cout.flush();
}

TrackerStaple::Layout TrackerStaple::layout() const
{
    Layout l;
    l.bgArea = bgArea;
    l.fgArea = fgArea;
    l.normBgArea = normBgArea;
    l.cfResponseSize = cfResponseSize;
    l.normTargetSize = normTargetSize;
    l.normDeltaArea = normDeltaArea;
    l.normPwpSearchArea = normPwpSearchArea;
    l.scaleModelSize = scaleModelSize;
    l.areaResizeFactor = areaResizeFactor.load();
    l.outputSigma = outputSigma;
    l.scaleModelShrink = scaleModelShrink;
    l.minScaleFactor = minScaleFactor;
    l.maxScaleFactor = maxScaleFactor;
    l.currentScaleFactor = currentScaleFactor;
    for (int i = 0; i < scaleFactors.cols; ++i)
        l.scaleFactors.push_back(scaleFactors(0, i));
    // The spectra are empty until the first initialisation; afterwards the inverse transform gives
    // the labels back.
    if (!ysf.empty()) {
        cv::Mat ys;
        utils::ifft(ysf, ys);
        for (int i = 0; i < ys.cols; ++i)
            l.scaleLabel.push_back(ys.at<float>(0, i));
    }
    if (!yf.empty())
        utils::ifft(yf, l.label);
    return l;
}

} // namespace ZEV::staple

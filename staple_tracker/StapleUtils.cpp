/*
 * Matrix helpers for correlation filtering: Fourier transforms, per-channel spectrum arithmetic,
 * windows, resizing and gradient features. The feature path runs from getHOGFeatures, which
 * reorders the image for gradMag and fhog, to getFHOGTranslation or getFHOGScale, which repack the
 * planar, column-major result as matrices. No state is kept between calls.
 */
#include "staple_tracker/StapleUtils.h"

#include "staple_tracker/Fhog.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace ZEV::staple::utils {

void fft(const cv::Mat& in, cv::Mat& out, bool rows)
{
    if (in.empty()) {
        out.release();
        return;
    }
    const int flags = cv::DFT_COMPLEX_OUTPUT | (rows ? cv::DFT_ROWS : 0);
    // For a transform onto itself, the real input is cloned and joined with a zero imaginary
    // plane, so dft reads from a separate matrix. The input must be single-channel CV_32F.
    if (&in == &out) {
        cv::Mat planes[] = {in.clone(), cv::Mat::zeros(in.size(), CV_32F)};
        cv::Mat complex;
        cv::merge(planes, 2, complex);
        cv::dft(complex, out, flags);
        return;
    }
    cv::dft(in, out, flags);
}

void ifft(const cv::Mat& in, cv::Mat& out)
{
    // DFT_SCALE divides by the number of elements, which undoes the unscaled forward transform.
    // Real output assumes a spectrum with conjugate symmetry.
    cv::idft(in, out, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
}

bool isRegionWithinBounds(const cv::Mat& frame, const cv::Rect_<float>& rect)
{
    // Tests the centre alone, so a rectangle may extend past the frame. With 100 columns, a centre
    // at 99 passes and 99.5 fails.
    const float cx = rect.x + rect.width * 0.5f;
    const float cy = rect.y + rect.height * 0.5f;
    return cx >= 0.0f && cx <= static_cast<float>(frame.cols - 1) && cy >= 0.0f
           && cy <= static_cast<float>(frame.rows - 1);
}

void sumChannels(const std::vector<cv::Mat>& src, cv::Mat& out)
{
    CV_Assert(!src.empty());
    // Cloned so that the additions do not change src[0].
    out = src[0].clone();
    for (std::size_t i = 1; i < src.size(); ++i)
        cv::add(out, src[i], out);
}

void pixelWiseMult(const std::vector<cv::Mat>& a, const std::vector<cv::Mat>& b,
                   std::vector<cv::Mat>& out, int flags, bool conjB)
{
    out.resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        cv::mulSpectrums(a[i], b[i], out[i], flags, conjB);
}

void pixelWiseMult(const std::vector<cv::Mat>& a, const cv::Mat& b, std::vector<cv::Mat>& out,
                   int flags, bool conjB)
{
    out.resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        cv::mulSpectrums(a[i], b, out[i], flags, conjB);
}

void pixelWiseMult(const cv::Mat& row, const cv::Mat& m, cv::Mat& out, int flags, bool conjB)
{
    CV_Assert(row.rows == 1 && row.cols == m.cols);
    cv::Mat repeated = cv::repeat(row, m.rows, 1);
    cv::mulSpectrums(repeated, m, out, flags, conjB);
}

void scale(cv::InputArray in, cv::OutputArray out, cv::Size size, int interpolation)
{
    const cv::Mat src = in.getMat();
    if (src.size() == size) {
        out.assign(src);
        return;
    }
    out.create(size, src.type());
    cv::Mat dst = out.getMat();
    // Width alone decides: only widening uses the caller's interpolation, while an equal or
    // smaller width uses INTER_AREA, even if the height grows.
    cv::resize(src, dst, size, 0, 0, size.width > src.cols ? interpolation : cv::INTER_AREA);
}

void computeHF(const std::vector<cv::Mat>& num, const cv::Mat& den, std::vector<cv::Mat>& out)
{
    CV_Assert(!num.empty());
    cv::Mat denParts[2];
    cv::split(den, denParts);
    out.resize(num.size());
    for (std::size_t i = 0; i < num.size(); ++i) {
        cv::Mat parts[2];
        cv::split(num[i], parts);
        // Both planes are divided by the real plane of den; its imaginary plane is ignored, so den
        // is treated as real.
        cv::divide(parts[0], denParts[0], parts[0]);
        cv::divide(parts[1], denParts[0], parts[1]);
        cv::merge(parts, 2, out[i]);
    }
}

float floor_odd(float x)
{
    // Largest odd number not above x: 6 gives 2 * floor(2.5) + 1 = 5, and 7 stays 7.
    return 2.0f * std::floor((x - 1.0f) * 0.5f) + 1.0f;
}

void multiplyConstantToVec(std::vector<cv::Mat>& v, float c)
{
    for (auto& m : v)
        m *= c;
}

void pixelWiseAdd(const std::vector<cv::Mat>& a, const std::vector<cv::Mat>& b,
                  std::vector<cv::Mat>& out, float alpha, float beta)
{
    out.resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        cv::addWeighted(a[i], alpha, b[i], beta, 0.0, out[i]);
}

namespace {
std::vector<double> cosineWindow(int n)
{
    // Avoids dividing by n - 1 = 0. For n = 5 the formula gives 0, 0.5, 1, 0.5, 0.
    if (n == 1)
        return {1.0};
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        w[k] = 0.5 * (1.0 - std::cos(2.0 * CV_PI * k / (n - 1)));
    return w;
}
} // namespace

template <typename T>
void createHanningWindow(cv::Mat_<T>& out, const cv::Size& size)
{
    out.create(size.height, size.width);
    const auto rowWindow = cosineWindow(size.height);
    const auto colWindow = cosineWindow(size.width);
    for (int i = 0; i < size.height; ++i)
        for (int j = 0; j < size.width; ++j)
            out(i, j) = static_cast<T>(rowWindow[i] * colWindow[j]);
}
// The template body is in this source file, so other element types need their own instantiation
// here.
template void createHanningWindow<float>(cv::Mat_<float>&, const cv::Size&);

std::unique_ptr<float[]> getHOGFeatures(const cv::Mat& image, int cellSize, int& hCells, int& wCells,
                                        int& channels)
{
    const int h = image.rows, w = image.cols;
    hCells = h / cellSize;
    wCells = w / cellSize;
    channels = 32;
    const std::size_t count = static_cast<std::size_t>(hCells) * wCells * channels;
    std::unique_ptr<float[]> H(new float[count]());
    // The gradients read a neighbour on each side.
    if (h < 2 || w < 2)
        return H;

    cv::Mat floats;
    // convertTo changes the depth but not the channel count, so the image must already have three
    // channels.
    image.convertTo(floats, CV_32FC3);
    const std::size_t plane = static_cast<std::size_t>(h) * w;
    std::unique_ptr<float[]> I(new float[plane * 3]);
    for (int y = 0; y < h; ++y) {
        const auto* row = floats.ptr<cv::Vec3f>(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                I[c * plane + static_cast<std::size_t>(x) * h + y] = row[x][c];
    }
    std::unique_ptr<float[]> M(new float[plane]());
    std::unique_ptr<float[]> O(new float[plane]());
    gradMag(I.get(), M.get(), O.get(), h, w, 3, true);
    // fhog adds into H, hence the zeroed allocation. Nine orientations fill 31 channels, so the
    // 32nd stays zero.
    fhog(M.get(), O.get(), H.get(), h, w, cellSize, 9, -1, 0.2f);
    return H;
}

// Turns each column-major channel into a row-major matrix. out must already hold count elements,
// and count must not exceed 32.
void getFHOGTranslation(const cv::Mat& image, std::vector<cv::Mat>& out, int cellSize, int count)
{
    int hCells = 0, wCells = 0, channels = 0;
    const auto H = getHOGFeatures(image, cellSize, hCells, wCells, channels);
    const int nb = hCells * wCells;
    for (int i = 0; i < count; ++i) {
        out[i].create(hCells, wCells, CV_32F);
        const float* channel = H.get() + static_cast<std::size_t>(i) * nb;
        for (int y = 0; y < hCells; ++y) {
            float* row = out[i].ptr<float>(y);
            for (int x = 0; x < wCells; ++x)
                row[x] = channel[x * hCells + y];
        }
    }
}

void getFHOGScale(const cv::Mat& image, cv::Mat& out, int cellSize)
{
    int hCells = 0, wCells = 0, channels = 0;
    const auto H = getHOGFeatures(image, cellSize, hCells, wCells, channels);
    // Leaves out the zero 32nd channel. For 8 x 4 cells the column vector has 992 values, channel
    // after channel.
    const int n = hCells * wCells * 31;
    out.create(n, 1, CV_32F);
    for (int i = 0; i < n; ++i)
        out.at<float>(i, 0) = H[i];
}

} // namespace ZEV::staple::utils

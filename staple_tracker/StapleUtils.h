#pragma once

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

// Spectral and image arithmetic of the STAPLE tracker on OpenCV matrices. A
// real matrix is single-channel CV_32F; a complex one is two-channel CV_32F
// (real, imaginary) holding a full spectrum.
namespace ZEV::staple::utils {

// Complex spectrum of a real matrix; with rows, each row by itself. in and out
// may be the same matrix.
void fft(const cv::Mat& in, cv::Mat& out, bool rows = false);
// Real part of the scaled inverse transform of a complex matrix.
void ifft(const cv::Mat& in, cv::Mat& out);
// True when the rectangle's centre lies in [0, cols - 1] x [0, rows - 1].
bool isRegionWithinBounds(const cv::Mat& frame, const cv::Rect_<float>& rect);
// out = src[0] + src[1] + ...; an empty src raises OpenCV's assertion error.
void sumChannels(const std::vector<cv::Mat>& src, cv::Mat& out);
// out[i] = mulSpectrums(a[i], b[i], flags, conjB).
void pixelWiseMult(const std::vector<cv::Mat>& a, const std::vector<cv::Mat>& b,
                   std::vector<cv::Mat>& out, int flags, bool conjB);
// out[i] = mulSpectrums(a[i], b, flags, conjB).
void pixelWiseMult(const std::vector<cv::Mat>& a, const cv::Mat& b, std::vector<cv::Mat>& out,
                   int flags, bool conjB);
// The one-row spectrum row, repeated for every row of m, times m.
void pixelWiseMult(const cv::Mat& row, const cv::Mat& m, cv::Mat& out, int flags, bool conjB);
// Resamples to size: bilinear (or interpolation) when enlarging, area
// averaging otherwise; shares in's pixels when no resampling is needed.
void scale(cv::InputArray in, cv::OutputArray out, cv::Size size, int interpolation);
// out[i] = num[i], real and imaginary parts divided by the real part of den.
void computeHF(const std::vector<cv::Mat>& num, const cv::Mat& den, std::vector<cv::Mat>& out);
// The odd integer at or below x.
float floor_odd(float x);
void multiplyConstantToVec(std::vector<cv::Mat>& v, float c);
// out[i] = alpha * a[i] + beta * b[i]; out may be a.
void pixelWiseAdd(const std::vector<cv::Mat>& a, const std::vector<cv::Mat>& b,
                  std::vector<cv::Mat>& out, float alpha, float beta);
// Outer product of two cosine windows, size.height x size.width.
template <typename T>
void createHanningWindow(cv::Mat_<T>& out, const cv::Size& size);

// FHOG of an 8-bit 3-channel image, cells of cellSize pixels: hCells x wCells
// x 32 values, channel after channel, each column by column. An image under
// 2 x 2 pixels gives all-zero features.
std::unique_ptr<float[]> getHOGFeatures(const cv::Mat& image, int cellSize, int& hCells, int& wCells,
                                        int& channels);
// out[0 .. count - 1] = the first count FHOG channels, hCells x wCells each.
void getFHOGTranslation(const cv::Mat& image, std::vector<cv::Mat>& out, int cellSize, int count);
// One column of hCells x wCells x 31 values: the first 31 FHOG channels.
void getFHOGScale(const cv::Mat& image, cv::Mat& out, int cellSize);

} // namespace ZEV::staple::utils

/*
 * Moves samples between interleaved and separate channels, does small matrix arithmetic and
 * generates noise, tables and curves. The functions work on caller-owned memory and keep no state,
 * apart from one noise seed shared by the whole process. Some build on others: matmul forms its
 * result with mmulv and mxpose, and generateAntiDenormalTable draws from uniformNoise, so it also
 * advances that seed.
 */
#include "engine/core/Zv_DspUtils.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ZEV {
namespace DSP {

// ---- channel moves: the n mod 4 leading frames singly, then groups of four.

void deinterleave(float const* in, float* left, float* right, unsigned int numFrames)
{
    unsigned int f = 0;
    // Taking the remainder first leaves a multiple of four, so the inner loop cannot overrun: 10
    // frames go as 0, 1, then 2..5 and 6..9.
    for (; f < numFrames % 4; ++f) {
        left[f] = in[2 * f];
        right[f] = in[2 * f + 1];
    }
    for (; f < numFrames; f += 4)
        for (unsigned int k = f; k < f + 4; ++k) {
            left[k] = in[2 * k];
            right[k] = in[2 * k + 1];
        }
}

void interleave(float const* left, float const* right, float* out, unsigned int numFrames)
{
    unsigned int f = 0;
    for (; f < numFrames % 4; ++f) {
        out[2 * f] = left[f];
        out[2 * f + 1] = right[f];
    }
    for (; f < numFrames; f += 4)
        for (unsigned int k = f; k < f + 4; ++k) {
            out[2 * k] = left[k];
            out[2 * k + 1] = right[k];
        }
}

namespace {
// Calls op(frame) for every frame, leading remainder first, then by fours.
template <typename Op> void byFours(int numFrames, Op op)
{
    if (numFrames <= 0)
        return;
    int f = 0;
    // Seven frames call op for 0..2 here and for 3..6 below; the frames are visited in ascending
    // order.
    for (; f < numFrames % 4; ++f)
        op(f);
    for (; f < numFrames; f += 4) {
        op(f);
        op(f + 1);
        op(f + 2);
        op(f + 3);
    }
}
} // namespace

void deve(float* out, float const* in, int numFrames, int numChannels, int channel)
{
    // Frame f of a channel lies at channel + f * numChannels: channel 1 of 6 at frame 2 is in[13].
    byFours(numFrames, [&](int f) { out[f] = in[channel + f * numChannels]; });
}

void ieve(float* out, float const* in, int numFrames, int numChannels, int channel)
{
    byFours(numFrames, [&](int f) { out[channel + f * numChannels] = in[f]; });
}

void ieveAdd(float* out, float const* in, int numFrames, int numChannels, int channel)
{
    byFours(numFrames, [&](int f) { out[channel + f * numChannels] += in[f]; });
}

void ieveStereoToN(float* out, float* in, int numFrames, int numChannels)
{
    // Fills the first two channels of each output frame and leaves the others as they were.
    // numChannels must be at least 2, or neighbouring frames overwrite each other.
    byFours(numFrames, [&](int f) {
        out[f * numChannels] = in[2 * f];
        out[f * numChannels + 1] = in[2 * f + 1];
    });
}

void ieve2ieve(float* out, float const* in, int inLength, int inChannels, int inChannel, int outChannels, int outChannel)
{
    // inLength counts samples over all input channels, not frames. The division drops an
    // incomplete last frame: 10 samples in 4 channels give 2 frames. inChannels must not be 0.
    byFours(inLength / inChannels,
        [&](int f) { out[outChannel + f * outChannels] += in[inChannel + f * inChannels]; });
}

void ieve2ieveAdd(float* out, float const* in, int inLength, int inChannels, int inChannel, int outChannels, int outChannel)
{
    byFours(inLength / inChannels,
        [&](int f) { out[outChannel + f * outChannels] = in[inChannel + f * inChannels]; });
}

// ---- matrices

void mident(float* m, int n)
{
    int const count = n * n;
    for (int i = 0; i < count; ++i)
        m[i] = 0.0f;
    // Diagonal entries are n + 1 apart: for n = 3 they are 0, 4 and 8, and the next candidate, 12,
    // is outside the 9 elements.
    for (int k = 0; k * (n + 1) < count; ++k)
        m[k * (n + 1)] = 1.0f;
}

// Handles four rows per pass over v, then the rest singly. Results are stored before later rows
// read v, so out must not overlap v.
void mmulv(float* out, float* m, float* v, int rows, int cols)
{
    int r = 0;
    for (; r + 4 <= rows; r += 4) {
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        float const* m0 = m + r * cols;
        float const* m1 = m0 + cols;
        float const* m2 = m1 + cols;
        float const* m3 = m2 + cols;
        for (int c = 0; c < cols; ++c) {
            s0 += m0[c] * v[c];
            s1 += m1[c] * v[c];
            s2 += m2[c] * v[c];
            s3 += m3[c] * v[c];
        }
        out[r] = s0;
        out[r + 1] = s1;
        out[r + 2] = s2;
        out[r + 3] = s3;
    }
    for (; r < rows; ++r) {
        float s = 0.0f;
        float const* row = m + r * cols;
        for (int c = 0; c < cols; ++c)
            s += row[c] * v[c];
        out[r] = s;
    }
}

void mmulv(ZvVector& out, float* m, ZvVector const& v, int rows, int cols)
{
    float in[3] = { v.x, v.y, v.z };
    // Starting from out keeps the components beyond rows unchanged. The local arrays hold three
    // values, so rows and cols may be at most 3; because they are copies, out and v may be the
    // same vector.
    float result[3] = { out.x, out.y, out.z };
    mmulv(result, m, in, rows, cols);
    out.x = result[0];
    out.y = result[1];
    out.z = result[2];
}

void mxpose(float* m, int rows, int cols)
{
    // A square matrix is transposed by swapping each element above the diagonal with its mirror
    // image, which needs no temporary.
    if (rows == cols) {
        for (int r = 0; r < rows; ++r)
            for (int c = r + 1; c < cols; ++c) {
                float const t = m[r * cols + c];
                m[r * cols + c] = m[c * cols + r];
                m[c * cols + r] = t;
            }
        return;
    }
    int const count = rows * cols;
    std::unique_ptr<float[]> temp(new float[count > 0 ? count : 1]);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            temp[c * rows + r] = m[r * cols + c];
    std::memcpy(m, temp.get(), sizeof(float) * (count > 0 ? count : 0));
}

// Multiplies a by one column of b at a time, gathering that column into contiguous memory as mmulv
// expects.
void matmul(float* out, float* a, float* b, int rowsA, int colsA, int colsB)
{
    std::unique_ptr<float[]> column(new float[colsA > 0 ? colsA : 1]);
    for (int j = 0; j < colsB; ++j) {
        for (int k = 0; k < colsA; ++k)
            column[k] = b[k * colsB + j];
        mmulv(out + j * rowsA, a, column.get(), rowsA, colsA);
    }
    // Each product column was stored as a row, so out holds the transpose until here: for 2x3
    // times 3x4 it is 4x2 and becomes 2x4.
    mxpose(out, colsB, rowsA);
}

// ---- generators

namespace {
// Shared by every caller in the process; relaxed so concurrent callers are
// not a data race (they may then draw overlapping values, which is harmless).
std::atomic<uint32_t> noiseSeed { 1u };
} // namespace

void uniformNoise(float* out, int n)
{
    uint32_t x = noiseSeed.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        // Wraps modulo 2^32. Seed and multiplier are odd, so x stays odd and can never get stuck
        // at 0.
        x = x * 663608941u;
        // The top 23 bits become the mantissa of a float in [2, 4), and subtracting 3 moves that
        // to [-1, 1). The first draw from seed 1 gives about -0.691.
        uint32_t const bits = (x >> 9) | 0x40000000u;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        out[i] = value - 3.0f;
    }
    noiseSeed.store(x, std::memory_order_relaxed);
}

// count is the number of (real, imaginary) pairs, so data holds 2 * count floats.
void complexConjugate(float* data, int count)
{
    for (int i = 0; i < count; ++i)
        data[2 * i + 1] = -data[2 * i + 1];
}

void generateAntiDenormalTable(float* table, int n)
{
    uniformNoise(table, n);
    // Magnitudes now lie between 0.9 and 1.9; the conjugation below then makes the odd entries
    // negative.
    for (int i = 0; i < n; ++i)
        table[i] = std::fabs(table[i]) + 0.9f;
    complexConjugate(table, n / 2);
    // Even entries end up between about 1e-15 and 1.5e-15, odd ones between about -4e-16 and
    // 1e-16.
    for (int i = 0; i < n; ++i)
        table[i] = (table[i] + 1.1f) * 5e-16f;
}

float quadExponential(float x)
{
    float p = ((5.949053e-6f * x + 0.00048274797f) * x + 0.031261317f) * x + 0.99999636f;
    // Five squarings raise p to the 32nd power and multiply its small relative error by about 32:
    // x = 0 gives about 0.99988, not exactly 1.
    for (int i = 0; i < 5; ++i)
        p = p * p;
    return p;
}

void linearCrossfade(float* a, float* b, int n)
{
    if (n <= 0)
        return;
    // A single sample has no ramp, and the step below would divide by zero, so it becomes the
    // average of both.
    if (n == 1) {
        a[0] = (b[0] + a[0]) * 0.5f;
        return;
    }
    // n = 5 gives weights 0, 0.25, 0.5, 0.75 and 1. Summing in double keeps the last weight close
    // to 1 on long fades.
    double const step = 1.0 / double(n - 1);
    double g = 0.0;
    for (int i = 0; i < n; ++i) {
        a[i] = (b[i] - a[i]) * float(g) + a[i];
        g += step;
    }
}

} // namespace DSP
} // namespace ZEV

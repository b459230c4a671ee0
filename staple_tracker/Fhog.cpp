/*
 * Turns per-pixel gradients into cell features: gradMag finds the strongest gradient and its
 * orientation, gradHist pools these into cells, and hogNormMatrix with hogChannels scales each
 * cell by the energy of the blocks around it. hog and fhog run the last two stages, so gradMag
 * must come first, with the same full setting as the histogram; fhog needs full-turn orientations.
 * Between calls nothing but the arc-cosine table is kept.
 */
#include "staple_tracker/Fhog.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr float kPi = 3.14159265f;

// 16-byte aligned, zeroed work memory. The pointer malloc returned is kept in
// the 8 bytes before the aligned block, through which it is freed.
void* alignedAlloc(std::size_t size)
{
    // Room for the pointer slot and a shift of up to 15 bytes. With 8-byte pointers, raw address
    // 48 gives start 56 and aligned 64.
    void* raw = std::malloc(size + 15 + sizeof(void*));
    if (raw == nullptr)
        throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    auto aligned = (start + 15) & ~static_cast<std::uintptr_t>(15);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    std::memset(reinterpret_cast<void*>(aligned), 0, size);
    return reinterpret_cast<void*>(aligned);
}

void alignedFree(void* p)
{
    if (p != nullptr)
        std::free(static_cast<void**>(p)[-1]);
}

// Owns one aligned block for a scope, so unwinding frees it when a later allocation throws.
// Copying is deleted because two owners would free the block twice.
template <typename T>
struct AlignedBuffer {
    explicit AlignedBuffer(std::size_t n) : data(static_cast<T*>(alignedAlloc(n * sizeof(T)))) {}
    ~AlignedBuffer() { alignedFree(data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    T* data;
};

// The approximate reciprocal square root in gradMag can push a cosine slightly past 1. A relative
// error near 0.0004 turns index 10000 into about 10004, which the spare entries absorb.
constexpr int kAcosHalf = 10010;
float gAcosTable[2 * kAcosHalf];
std::once_flag gAcosOnce;

void buildAcosTable()
{
    float* a = gAcosTable + kAcosHalf;
    for (int i = -kAcosHalf; i < -10000; ++i)
        a[i] = kPi;
    for (int i = -10000; i < 10000; ++i)
        a[i] = std::acos(static_cast<float>(i) / 10000.0f);
    for (int i = 10000; i < kAcosHalf; ++i)
        a[i] = 0.0f;
    // Keep every value below pi, so that an orientation never reaches a full turn.
    for (int i = -kAcosHalf; i < 1000; ++i)
        if (a[i] > 3.1415918f)
            a[i] = 3.1415918f;
}

} // namespace

void grad1(const float* I, float* Gx, float* Gy, int h, int w, int x)
{
    const float* left = x == 0 ? I : I - h;
    const float* right = x == w - 1 ? I : I + h;
    const float r = (x == 0 || x == w - 1) ? 1.0f : 0.5f;
    for (int y = 0; y < h; ++y)
        Gx[y] = (right[y] - left[y]) * r;
    Gy[0] = I[1] - I[0];
    for (int y = 1; y < h - 1; ++y)
        Gy[y] = (I[y + 1] - I[y - 1]) * 0.5f;
    Gy[h - 1] = I[h - 1] - I[h - 2];
}

void grad2(const float* I, float* Gx, float* Gy, int h, int w, int d)
{
    for (int c = 0; c < d; ++c)
        for (int x = 0; x < w; ++x) {
            const int offset = c * h * w + x * h;
            grad1(I + offset, Gx + offset, Gy + offset, h, w, x);
        }
}

// Concurrent first callers wait until the table is complete. The pointer is to the middle entry,
// which makes negative indexes valid.
const float* acosTable()
{
    std::call_once(gAcosOnce, buildAcosTable);
    return gAcosTable + kAcosHalf;
}

void gradMag(const float* I, float* M, float* O, int h, int w, int d, bool full)
{
    const float* acost = acosTable();
    // Rounded up to a multiple of four, e.g. 6 to 8, for the vector loops. The padding starts at
    // zero and grad1 never writes it.
    const int h4 = (h % 4 == 0) ? h : h - (h % 4) + 4;
    AlignedBuffer<float> m2Buf(static_cast<std::size_t>(d) * h4);
    AlignedBuffer<float> gxBuf(static_cast<std::size_t>(d) * h4);
    AlignedBuffer<float> gyBuf(static_cast<std::size_t>(d) * h4);
    float* M2 = m2Buf.data;
    float* Gx = gxBuf.data;
    float* Gy = gyBuf.data;
    const __m128 signMask = _mm_set1_ps(-0.0f);

    for (int x = 0; x < w; ++x) {
        // The strongest channel's gradient ends up in the first h4 values.
        for (int c = 0; c < d; ++c) {
            float* gxc = Gx + c * h4;
            float* gyc = Gy + c * h4;
            float* m2c = M2 + c * h4;
            grad1(I + x * h + c * w * h, gxc, gyc, h, w, x);
            for (int y = 0; y < h4; y += 4) {
                const __m128 gx = _mm_load_ps(gxc + y);
                const __m128 gy = _mm_load_ps(gyc + y);
                _mm_store_ps(m2c + y, _mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy)));
            }
            if (c == 0)
                continue;
            for (int y = 0; y < h4; y += 4) {
                const __m128 kept = _mm_load_ps(M2 + y);
                const __m128 mine = _mm_load_ps(m2c + y);
                const __m128 take = _mm_cmpgt_ps(mine, kept); // a tie keeps the earlier channel
                // Magnitude, Gx and Gy must be selected with the same mask, otherwise they would
                // describe different channels.
                auto blend = [&](float* dst, const float* src) {
                    const __m128 a = _mm_load_ps(dst + y);
                    const __m128 b = _mm_load_ps(src + y);
                    _mm_store_ps(dst + y, _mm_or_ps(_mm_and_ps(take, b), _mm_andnot_ps(take, a)));
                };
                blend(M2, m2c);
                blend(Gx, gxc);
                blend(Gy, gyc);
            }
        }
        // Magnitude through the approximate reciprocal square root and reciprocal;
        // t = Gx / magnitude * 10000 with the sign of Gy, the arc-cosine table's index.
        for (int y = 0; y < h4; y += 4) {
            // For a flat pixel the reciprocal square root is infinite, and infinity times a zero
            // Gx would be NaN. The cap makes k 1e10 instead, so the magnitude is about 1e-10 and
            // the index 0, read as pi/2.
            const __m128 k = _mm_min_ps(_mm_rsqrt_ps(_mm_load_ps(M2 + y)), _mm_set1_ps(1e10f));
            _mm_store_ps(M2 + y, _mm_rcp_ps(k));
            if (O != nullptr) {
                __m128 t = _mm_mul_ps(_mm_mul_ps(_mm_load_ps(Gx + y), k), _mm_set1_ps(10000.0f));
                // For Gx = 0.6, Gy = -0.8 the index becomes about -6000 and the table gives 2.214.
                // Adding pi in the full case yields 5.356, the gradient's angle; without it the
                // angle is folded into a half turn.
                t = _mm_xor_ps(t, _mm_and_ps(_mm_load_ps(Gy + y), signMask));
                _mm_store_ps(Gx + y, t);
            }
        }
        std::memcpy(M + x * h, M2, sizeof(float) * h);
        if (O != nullptr) {
            float* Ox = O + x * h;
            for (int y = 0; y < h; ++y)
                Ox[y] = acost[static_cast<int>(Gx[y])];
            if (full)
                for (int y = 0; y < h; ++y)
                    if (Gy[y] < 0.0f)
                        Ox[y] += kPi;
        }
    }
}

// The vector path needs both pointers aligned and multiplies by an approximate reciprocal. The
// scalar loop divides, and handles the tail or, for unaligned arrays, everything.
void gradMagNorm(float* M, const float* S, int h, int w, float norm)
{
    const int n = h * w;
    int i = 0;
    const bool aligned = (reinterpret_cast<std::uintptr_t>(M) % 16 == 0)
                         && (reinterpret_cast<std::uintptr_t>(S) % 16 == 0);
    if (aligned) {
        const __m128 add = _mm_set1_ps(norm);
        for (; i + 4 <= n; i += 4) {
            const __m128 inv = _mm_rcp_ps(_mm_add_ps(_mm_load_ps(S + i), add));
            _mm_store_ps(M + i, _mm_mul_ps(_mm_load_ps(M + i), inv));
        }
    }
    for (; i < n; ++i)
        M[i] = M[i] / (S[i] + norm);
}

// Bin numbers are multiplied by nb so they can be added straight to a cell index. With 18 bins
// over a full turn, O = 1.0 gives o = 2.86: interpolation puts 14% of the weight in bin 2 and 86%
// in bin 3, rounding puts all of it in bin 3. Bins are circular, so reaching oMax wraps to 0.
void gradQuantize(const float* O, const float* M, int* O0, int* O1, float* M0, float* M1,
                  int nb, int n, float norm, int nOrients, bool full, bool interpolate)
{
    const float oMult = static_cast<float>(nOrients) / (full ? 2.0f * kPi : kPi);
    const int oMax = nOrients * nb;
    for (int i = 0; i < n; ++i) {
        if (interpolate) {
            const float o = O[i] * oMult;
            const int o0 = static_cast<int>(o);
            const float od = o - static_cast<float>(o0);
            O0[i] = o0 * nb;
            if (O0[i] >= oMax)
                O0[i] = 0;
            O1[i] = O0[i] + nb;
            if (O1[i] >= oMax)
                O1[i] = 0;
            const float m = M[i] * norm;
            M1[i] = od * m;
            M0[i] = m - M1[i];
        } else {
            const int o0 = static_cast<int>(O[i] * oMult + 0.5f);
            O0[i] = o0 * nb;
            if (O0[i] >= oMax)
                O0[i] = 0;
            M0[i] = M[i] * norm;
            M1[i] = 0.0f;
            O1[i] = 0;
        }
    }
}

// Works one image column at a time. A negative softBin gives each pixel one orientation bin, and
// an odd one spreads it over neighbouring cells when bin exceeds 1, so -1 means spatial
// interpolation alone. Pixels beyond the last whole cell are ignored.
void gradHist(const float* M, const float* O, float* H, int h, int w, int bin, int nOrients,
              int softBin, bool full)
{
    const int hb = h / bin, wb = w / bin, h0 = hb * bin, w0 = wb * bin, nb = wb * hb;
    if (nb == 0)
        return;
    const float s = static_cast<float>(bin), sInv = 1.0f / s, sInv2 = 1.0f / s / s;
    AlignedBuffer<int> o0Buf(h), o1Buf(h);
    AlignedBuffer<float> m0Buf(h), m1Buf(h);
    int* O0 = o0Buf.data;
    int* O1 = o1Buf.data;
    float* M0 = m0Buf.data;
    float* M1 = m1Buf.data;
    const bool interpolate = softBin >= 0;
    // Centre of the first pixel in cell units, measured from the centre of cell 0. For bin = 4 it
    // is -0.375 and each pixel adds 0.25, so column 2 lies at 0.125 and gives 0.875 to cell 0,
    // 0.125 to cell 1.
    const float init = 0.5f * sInv - 0.5f;
    float xb = init;

    auto add = [&](int cellX, int cellY, float weight, int y) {
        const int cell = cellX * hb + cellY;
        H[O0[y] + cell] += weight * M0[y];
        if (interpolate)
            H[O1[y] + cell] += weight * M1[y];
    };

    for (int x = 0; x < w0; ++x) {
        gradQuantize(O + x * h, M + x * h, O0, O1, M0, M1, nb, h0, sInv2, nOrients, full, interpolate);

        if (softBin < 0 && softBin % 2 == 0) {
            // Neither orientation nor spatial interpolation.
            float* H1 = H + (x / bin) * hb;
            for (int y = 0, cell = 0; cell < hb; ++cell)
                for (int r = 0; r < bin; ++r, ++y)
                    H1[O0[y] + cell] += M0[y];
        } else if (softBin % 2 == 0 || bin == 1) {
            // Orientation interpolation only.
            float* H1 = H + (x / bin) * hb;
            for (int y = 0, cell = 0; cell < hb; ++cell)
                for (int r = 0; r < bin; ++r, ++y) {
                    H1[O0[y] + cell] += M0[y];
                    H1[O1[y] + cell] += M1[y];
                }
        } else {
            // Bilinear in space (and linear in orientation when interpolating).
            const bool hasLeft = xb >= 0.0f;
            const int xb0 = hasLeft ? static_cast<int>(xb) : -1;
            const bool hasRight = xb0 < wb - 1;
            const float xd = xb - static_cast<float>(xb0);
            xb += sInv;
            float yb = init;
            int y = 0;
            // Also advances yb, so it must run exactly once per pixel. The order is left upper,
            // left lower, right upper, right lower cell.
            auto weights = [&](int yb0, float* ms) {
                const float yd = yb - static_cast<float>(yb0);
                yb += sInv;
                const float xyd = xd * yd;
                ms[0] = 1.0f - xd - yd + xyd;
                ms[1] = yd - xyd;
                ms[2] = xd - xyd;
                ms[3] = xyd;
            };
            float ms[4];
            for (; y < bin / 2; ++y) {
                const int yb0 = -1;
                weights(yb0, ms);
                if (hasLeft)
                    add(xb0, 0, ms[1], y);
                if (hasRight)
                    add(xb0 + 1, 0, ms[3], y);
            }
            for (; y < h0; ++y) {
                const int yb0 = static_cast<int>(yb);
                if (yb0 >= hb - 1)
                    break;
                weights(yb0, ms);
                if (hasLeft) {
                    add(xb0, yb0, ms[0], y);
                    add(xb0, yb0 + 1, ms[1], y);
                }
                if (hasRight) {
                    add(xb0 + 1, yb0, ms[2], y);
                    add(xb0 + 1, yb0 + 1, ms[3], y);
                }
            }
            // Rows past the last cell centre have no lower cell. That share is dropped, and the
            // border correction below makes up for it.
            for (; y < h0; ++y) {
                const int yb0 = static_cast<int>(yb);
                weights(yb0, ms);
                if (hasLeft)
                    add(xb0, yb0, ms[0], y);
                if (hasRight)
                    add(xb0 + 1, yb0, ms[2], y);
            }
        }
    }

    if (softBin % 2 == 0)
        return;
    // Border cells receive 7/8 of an inner cell's weight.
    const float correction = 8.0f / 7.0f;
    // For bin = 4 an inner cell's weights sum to 4 along one axis. A border cell lacks the 0.375
    // and 0.125 from two pixels outside, leaving 3.5. Corners are scaled once per axis.
    for (int o = 0; o < nOrients; ++o) {
        float* Ho = H + o * nb;
        for (int y = 0; y < hb; ++y)
            Ho[y] *= correction;
        for (int x = 0; x < wb; ++x)
            Ho[x * hb] *= correction;
        for (int y = 0; y < hb; ++y)
            Ho[(wb - 1) * hb + y] *= correction;
        for (int x = 0; x < wb; ++x)
            Ho[x * hb + hb - 1] *= correction;
    }
}

// Each inner entry is one over the root of the energy of a 2 x 2 block. Cell (x, y) stores its
// energy at grid position (x + 1, y + 1), leaving a border for incomplete blocks.
float* hogNormMatrix(const float* H, int nOrients, int hb, int wb, int bin)
{
    const int hb1 = hb + 1, wb1 = wb + 1, nb = hb * wb;
    // Keeps the root above zero for blocks without gradient. Histogram values carry 1 / bin^2, so
    // their squares carry 1 / bin^4, like eps. For bin = 4 the normaliser stays below about 3200.
    const float eps = 0.000025f / static_cast<float>(bin) / static_cast<float>(bin)
                      / static_cast<float>(bin) / static_cast<float>(bin);
    float* N = static_cast<float*>(std::calloc(static_cast<std::size_t>(hb1) * wb1, sizeof(float)));
    if (N == nullptr)
        throw std::bad_alloc();
    if (nb == 0)
        return N;
    float* N1 = N + hb1 + 1;
    for (int o = 0; o < nOrients; ++o)
        for (int x = 0; x < wb; ++x)
            for (int y = 0; y < hb; ++y) {
                const float v = H[o * nb + x * hb + y];
                N1[x * hb1 + y] += v * v;
            }
    // Done in place: the other three energies come later in scan order, so they are still
    // unmodified when read.
    for (int x = 0; x < wb - 1; ++x)
        for (int y = 0; y < hb - 1; ++y) {
            float* n = N1 + x * hb1 + y;
            n[0] = 1.0f / std::sqrt(n[0] + n[1] + n[hb1] + n[hb1 + 1] + eps);
        }
    // With at least two cells each way, border entries copy the nearest complete block, replacing
    // the plain energies left in the last row and column.
    auto at = [&](int i, int j) -> float& { return N[i * hb1 + j]; };
    at(0, 0) = at(1, 1);
    for (int j = 1; j < hb; ++j)
        at(0, j) = at(1, j);
    at(0, hb) = at(1, hb - 1);
    at(wb, 0) = at(wb - 1, 1);
    for (int j = 1; j < hb; ++j)
        at(wb, j) = at(wb - 1, j);
    at(wb, hb) = at(wb - 1, hb - 1);
    for (int i = 0; i < wb1; ++i)
        at(i, 0) = at(i, 1);
    for (int i = 0; i < wb1; ++i)
        at(i, hb) = at(i, hb - 1);
    return N;
}

// Clipping comes before summing, so each block's share is bounded separately and a type 1 value
// reaches at most 2 * clip. Type 0 overwrites H; the other types add to it.
void hogChannels(float* H, const float* R, const float* N, int hb, int wb, int nOrients,
                 float clip, int type)
{
    const float r = 0.2357f;
    const int hb1 = hb + 1, nb = hb * wb;
    for (int o = 0; o < nOrients; ++o)
        for (int x = 0; x < wb; ++x) {
            const float* R1 = R + o * nb + x * hb;
            const float* N1 = N + x * hb1 + hb1 + 1;
            for (int y = 0; y < hb; ++y) {
                // Normalisers of the four blocks that cover the cell.
                const float n[4] = {N1[y], N1[y - 1], N1[y - hb1], N1[y - hb1 - 1]};
                float t[4];
                for (int k = 0; k < 4; ++k) {
                    t[k] = R1[y] * n[k];
                    if (t[k] > clip)
                        t[k] = clip;
                }
                const int cell = x * hb + y;
                if (type == 0) {
                    for (int k = 0; k < 4; ++k)
                        H[(k * nOrients + o) * nb + cell] = t[k];
                } else if (type == 1) {
                    H[o * nb + cell] += 0.5f * (t[0] + t[1] + t[2] + t[3]);
                } else {
                    for (int k = 0; k < 4; ++k)
                        H[k * nb + cell] += r * t[k];
                }
            }
        }
}

void hog(const float* M, const float* O, float* H, int h, int w, int binSize, int nOrients,
         int softBin, bool full, float clip)
{
    const int hb = h / binSize, wb = w / binSize, nb = hb * wb;
    if (nb == 0)
        return;
    float* R = static_cast<float*>(std::calloc(static_cast<std::size_t>(nb) * nOrients, sizeof(float)));
    if (R == nullptr)
        throw std::bad_alloc();
    gradHist(M, O, R, h, w, binSize, nOrients, softBin, full);
    float* N = nullptr;
    try {
        // This throws when its allocation fails, and nothing else would free the raw pointer R.
        N = hogNormMatrix(R, nOrients, hb, wb, binSize);
    } catch (...) {
        std::free(R);
        throw;
    }
    hogChannels(H, R, N, hb, wb, nOrients, clip, 0);
    std::free(N);
    std::free(R);
}

// R1 holds the full turn in 2 * nOrients bins, R2 the half turn. Both are scaled by the grid built
// from R2. With nOrients = 9 this gives 18 + 9 + 4 = 31 channels.
void fhog(const float* M, const float* O, float* H, int h, int w, int binSize, int nOrients,
          int softBin, float clip)
{
    const int hb = h / binSize, wb = w / binSize, nb = hb * wb, nbo = nb * nOrients;
    if (nb == 0)
        return;
    struct Freed {
        float* p = nullptr;
        ~Freed() { std::free(p); }
    } r1, r2, n;
    r1.p = static_cast<float*>(std::calloc(static_cast<std::size_t>(nb) * 2 * nOrients, sizeof(float)));
    r2.p = static_cast<float*>(std::calloc(static_cast<std::size_t>(nb) * nOrients, sizeof(float)));
    if (r1.p == nullptr || r2.p == nullptr)
        throw std::bad_alloc();
    float* R1 = r1.p;
    float* R2 = r2.p;
    gradHist(M, O, R1, h, w, binSize, 2 * nOrients, softBin, true);
    // Bins o and o + nOrients are half a turn apart. With nOrients = 9, bins 2 and 11, at 40 and
    // 220 degrees, merge.
    for (int o = 0; o < nOrients; ++o)
        for (int i = 0; i < nb; ++i)
            R2[o * nb + i] = R1[o * nb + i] + R1[(o + nOrients) * nb + i];
    n.p = hogNormMatrix(R2, nOrients, hb, wb, binSize);
    hogChannels(H, R1, n.p, hb, wb, 2 * nOrients, clip, 1);
    hogChannels(H + 2 * nbo, R2, n.p, hb, wb, nOrients, clip, 1);
    hogChannels(H + 3 * nbo, R1, n.p, hb, wb, 2 * nOrients, clip, 2);
}

/*
 * Runs first-order low-pass filters in place, one after another or up to eight side by side in
 * vector lanes. Both paths open a block with beginBlock, which turns the cut into a coefficient
 * step and takes the next pair of noise offsets, then apply the same arithmetic to each sample and
 * write coefficient and state back into the filter. beginBlock advances the offsets, so it must
 * run once per filter and block. processLowpassGroup picks the vector path when the processor
 * passes the feature test.
 */
#include "engine/core/Zv_Lowpass1.h"

#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_Exceptions.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace ZEV {
namespace DSP {

namespace {
constexpr float kLnSqrt099 = -0.0050251633f;

// A NaN state restarts at 0 on the sample that made it. An infinite one
// makes the next sample's state NaN, so only the block's last state needs
// this look: the next block must not start from it.
float finiteState(float s) { return std::isfinite(s) ? s : 0.0f; }

float clampedRatio(float cutoff, float sampleRate)
{
    // Written so that a NaN ratio lands on the lower bound.
    return std::max(5e-5f, std::min(cutoff / sampleRate, 0.495f));
}
} // namespace

Lowpass1::Lowpass1(float sampleRate, float cutoff)
{
    if (!(sampleRate > 0.0f))
        throw SampleRateException(937, "Lowpass1");
    baseGain = std::sqrt(2.0f * clampedRatio(cutoff, sampleRate));
    // Makes the gain run from baseGain at cut 0 to sqrt(0.99) as cut nears 1. A 1000 Hz cutoff at
    // 48000 Hz with cut 0.5 gives about 4874 Hz, the geometric mean of 1000 and 23760.
    cutScale = kLnSqrt099 - std::log(baseGain);
    generateAntiDenormalTable(noise, 16);
}

bool Lowpass1::beginBlock(float cut, float glide, float& step, float& e0, float& e1)
{
    if (!(cut < 1.0f))
        return false;
    float const t = std::max(cut, 0.0f) * cutScale;
    float const g = baseGain * quadExponential(t);

    e0 = noise[noiseIndex];
    e1 = noise[noiseIndex + 1];
    noiseIndex = (noiseIndex + 2) & 14;

    // T² approximates tan(πf/fs) / (1 + tan(πf/fs)) for the cutoff f = g²·fs/2.
    float const g2 = g * g;
    float const g4 = g2 * g2;
    float const g8 = g4 * g4;
    // This is the root of the filter gain, because the sample loop squares it. For small g it is
    // about 1.2533 g, whose square, 1.5708 g², equals πf/fs.
    float const target = ((0.10023925f * g8 - 0.35355338f) * g + 1.2533141f) * g;
    // With glide = 1 / numFrames the coefficient arrives at the target on the last sample, up to
    // rounding. A new filter starts from 0, so its first block glides up from no gain.
    step = (target - coeff) * glide;
    return true;
}

void Lowpass1::process(float* buffer, int numFrames, float glide, float cut)
{
    float step, e0, e1;
    if (!beginBlock(cut, glide, step, e0, e1))
        return;
    float const e[2] = { e0, e1 };
    float c = coeff;
    float s = state;
    for (int i = 0; i < numFrames; ++i) {
        c += step;
        float const k = c * c;
        // With k = 0.25 and the offsets ignored, a constant input of 1 from state 0 gives outputs
        // 0.25 and 0.625 and states 0.5 and 0.75.
        float const v = (buffer[i] - s + e[i & 1]) * k;
        float const y = s + v;
        buffer[i] = y;
        s = y + v;
        if (std::isnan(s))
            s = 0.0f;
    }
    coeff = c;
    state = finiteState(s);
}

namespace {

#define ZEV_AVX_LOWPASS __attribute__((target("avx2")))

// Rows become columns: r[j] holds element j of every input row afterwards.
ZEV_AVX_LOWPASS inline void transpose8(__m256 r[8])
{
    __m256 const t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    __m256 const t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    __m256 const t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    __m256 const t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    __m256 const u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    __m256 const u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    __m256 const u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    __m256 const u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

struct LaneState {
    __m256 c, s, step, e0, e1;
};

// One frame of every lane, the scalar loop's operations in its order.
ZEV_AVX_LOWPASS inline __m256 lowpassStep(LaneState& st, __m256 x, __m256 e)
{
    // Multiplies and adds stay separate so that they round as in process; a fused multiply-add
    // could change the results.
    st.c = _mm256_add_ps(st.c, st.step);
    __m256 const k = _mm256_mul_ps(st.c, st.c);
    __m256 const v = _mm256_mul_ps(_mm256_add_ps(_mm256_sub_ps(x, st.s), e), k);
    __m256 const y = _mm256_add_ps(st.s, v);
    __m256 const next = _mm256_add_ps(y, v);
    st.s = _mm256_andnot_ps(_mm256_cmp_ps(next, next, _CMP_UNORD_Q), next); // NaN restarts at 0
    return y;
}

// Filters in a group must be distinct and their buffers must not overlap: state is loaded once at
// the start and stored at the end.
ZEV_AVX_LOWPASS void groupAvx(Lowpass1* const* filters, float* const* buffers, int count, int numFrames, float glide,
                              float const* cuts)
{
    // The filters that work this block take the first lanes; the others
    // read the first one's samples and are never stored.
    alignas(32) float c[8] = {}, s[8] = {}, step[8] = {}, e0[8] = {}, e1[8] = {};
    Lowpass1* working[8];
    float* lanes[8];
    int n = 0;
    for (int j = 0; j < count; ++j) {
        // A refused filter writes nothing and leaves n alone, so its slot goes to the next one:
        // cuts 0.2, 1, 0.5 put filters 0 and 2 in lanes 0 and 1.
        if (filters[j]->beginBlock(cuts[j], glide, step[n], e0[n], e1[n])) {
            working[n] = filters[j];
            lanes[n] = buffers[j];
            c[n] = filters[j]->coeff;
            s[n] = filters[j]->state;
            ++n;
        }
    }
    if (n == 0)
        return;
    for (int j = n; j < 8; ++j)
        lanes[j] = lanes[0];
    LaneState st { _mm256_load_ps(c), _mm256_load_ps(s), _mm256_load_ps(step), _mm256_load_ps(e0),
                   _mm256_load_ps(e1) };
    int i = 0;
    for (; i + 8 <= numFrames; i += 8) {
        __m256 r[8];
        for (int j = 0; j < 8; ++j)
            r[j] = _mm256_loadu_ps(lanes[j] + i);
        transpose8(r);
        // i is a multiple of 8 here, so f has the parity of the sample index and the offsets
        // alternate as in process.
        for (int f = 0; f < 8; f += 2) {
            r[f] = lowpassStep(st, r[f], st.e0);
            r[f + 1] = lowpassStep(st, r[f + 1], st.e1);
        }
        transpose8(r);
        for (int j = 0; j < n; ++j)
            _mm256_storeu_ps(lanes[j] + i, r[j]);
    }
    alignas(32) float frame[8];
    // The last frames, up to 7, go through the same step; calling process for them would run
    // beginBlock a second time.
    for (; i < numFrames; ++i) {
        for (int j = 0; j < 8; ++j)
            frame[j] = lanes[j][i];
        __m256 const y = lowpassStep(st, _mm256_load_ps(frame), (i & 1) ? st.e1 : st.e0);
        _mm256_store_ps(frame, y);
        for (int j = 0; j < n; ++j)
            lanes[j][i] = frame[j];
    }
    _mm256_store_ps(c, st.c);
    _mm256_store_ps(s, st.s);
    for (int j = 0; j < n; ++j) {
        working[j]->coeff = c[j];
        working[j]->state = finiteState(s[j]);
    }
}

} // namespace

void processLowpassGroupWidth(int width, Lowpass1* const* filters, float* const* buffers, int count, int numFrames,
                              float glide, float const* cuts)
{
    // Filters beyond the eighth are not run, as the lane arrays hold eight.
    count = std::min(std::max(count, 0), kLowpassGroupSize);
    if (width == 8 && count > 1) {
        groupAvx(filters, buffers, count, std::max(numFrames, 0), glide, cuts);
        return;
    }
    for (int j = 0; j < count; ++j)
        filters[j]->process(buffers[j], numFrames, glide, cuts[j]);
}

void processLowpassGroup(Lowpass1* const* filters, float* const* buffers, int count, int numFrames, float glide,
                         float const* cuts)
{
    static bool const useAvx = CPU::can_use_intel_core_4th_gen_features();
    processLowpassGroupWidth(useAvx ? 8 : 1, filters, buffers, count, numFrames, glide, cuts);
}

} // namespace DSP
} // namespace ZEV

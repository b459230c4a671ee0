/*
 * Implements two block-wise FIR filters that carry their input history from call to call. The
 * first owns its coefficients, stored in reverse so that a forward dot product over oldest-first
 * inputs is a convolution. It picks a vector width from the processor test and sends blocks
 * shorter than one vector to a scalar path. The second receives its coefficients with every call
 * and keeps just the history, newest first. In both, the order of computing outputs and updating
 * the history is essential, because early outputs still need the previous inputs.
 */
#include "engine/core/Zv_Fir.h"

#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_Exceptions.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

namespace ZEV {

// ---- vector helpers, one per width -----------------------------------------

namespace {

#define ZEV_AVX_FIR __attribute__((target("avx2")))

// out[j .. j+W-1] = Σ_t taps[t] * src[j+t .. j+t+W-1]  (src points at x[j-(N-1)])
// G groups of W outputs at once, each lane summed in tap order. Adding, the
// finished sums are added to what out holds.
template <int G, bool Adding>
ZEV_AVX_FIR void groups8(float const* taps, std::size_t numTaps, float const* src, float* out)
{
    __m256 acc[G];
    for (int g = 0; g < G; ++g)
        acc[g] = _mm256_setzero_ps();
    // Reads src up to index numTaps + 8 * G - 2, so the caller must have that much input behind
    // src. Each tap is applied to all groups before the next one, which gives every lane the order
    // of singleOutput.
    for (std::size_t t = 0; t < numTaps; ++t) {
        __m256 const h = _mm256_set1_ps(taps[t]);
        for (int g = 0; g < G; ++g)
            acc[g] = _mm256_add_ps(acc[g], _mm256_mul_ps(h, _mm256_loadu_ps(src + t + 8 * g)));
    }
    for (int g = 0; g < G; ++g)
        _mm256_storeu_ps(out + 8 * g, Adding ? _mm256_add_ps(acc[g], _mm256_loadu_ps(out + 8 * g)) : acc[g]);
}

template <int G, bool Adding> void groups4(float const* taps, std::size_t numTaps, float const* src, float* out)
{
    __m128 acc[G];
    for (int g = 0; g < G; ++g)
        acc[g] = _mm_setzero_ps();
    for (std::size_t t = 0; t < numTaps; ++t) {
        __m128 const h = _mm_set1_ps(taps[t]);
        for (int g = 0; g < G; ++g)
            acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(h, _mm_loadu_ps(src + t + 4 * g)));
    }
    for (int g = 0; g < G; ++g)
        _mm_storeu_ps(out + 4 * g, Adding ? _mm_add_ps(acc[g], _mm_loadu_ps(out + 4 * g)) : acc[g]);
}

float singleOutput(float const* taps, std::size_t numTaps, float const* src)
{
    float sum = 0.0f;
    for (std::size_t t = 0; t < numTaps; ++t)
        sum += taps[t] * src[t];
    return sum;
}

template <bool Adding> void put(float* out, float sum)
{
    *out = Adding ? sum + *out : sum;
}

// Turns the lane count into the matching kernel at compile time. It is a class because function
// templates cannot be partially specialised.
template <int W, bool Adding> struct Width;
template <bool Adding> struct Width<8, Adding> {
    template <int G> static void groups(float const* h, std::size_t n, float const* s, float* o)
    {
        groups8<G, Adding>(h, n, s, o);
    }
};
template <bool Adding> struct Width<4, Adding> {
    template <int G> static void groups(float const* h, std::size_t n, float const* s, float* o)
    {
        groups4<G, Adding>(h, n, s, o);
    }
};

} // namespace

// ---- ZEV::FIR ----------------------------------------------------------------

void FIR::allocate(unsigned long taps)
{
    numTaps = taps > 0 ? taps : 1; // a filter always has at least one tap
    reversedTaps.reset(new float[numTaps]());
    // The first numTaps floats are the latest inputs, oldest first; the start of the current block
    // is placed behind them. The trailing () zeroes the array, so the filter starts from silence.
    history.reset(new float[2 * numTaps + 8]());
}

FIR::FIR(unsigned long taps)
    : useAvx(CPU::can_use_intel_core_4th_gen_features())
{
    allocate(taps);
    // The last entry is the coefficient for the current sample, so a lone 1 there passes the input
    // through unchanged.
    reversedTaps[numTaps - 1] = 1.0f;
}

FIR::FIR(float const* ir, unsigned long taps)
    : useAvx(CPU::can_use_intel_core_4th_gen_features())
{
    allocate(taps);
    // Coefficients a, b, c are stored as c, b, a. With taps = 0 nothing is copied, and the one tap
    // stays 0, which gives silence.
    for (unsigned long k = 0; k < taps; ++k)
        reversedTaps[numTaps - 1 - k] = ir[k];
}

// The source keeps its numTaps but loses both arrays, so afterwards it may only be destroyed or
// assigned to.
FIR::FIR(FIR&& other) noexcept
    : useAvx(other.useAvx)
    , numTaps(other.numTaps)
    , reversedTaps(std::move(other.reversedTaps))
    , history(std::move(other.history))
{
}

FIR& FIR::operator=(FIR&& other) noexcept
{
    useAvx = other.useAvx;
    numTaps = other.numTaps;
    reversedTaps = std::move(other.reversedTaps);
    history = std::move(other.history);
    return *this;
}

FIR::~FIR()
{
    history.reset();
    reversedTaps.reset();
}

void FIR::init()
{
    std::fill(reversedTaps.get(), reversedTaps.get() + numTaps, 0.0f);
    std::fill(history.get(), history.get() + 2 * numTaps + 8, 0.0f);
    reversedTaps[numTaps - 1] = 1.0f;
}

void FIR::init(float const* ir, unsigned long n)
{
    // Clearing first makes the taps beyond n zero; setIR alone would leave their old values.
    std::fill(reversedTaps.get(), reversedTaps.get() + numTaps, 0.0f);
    std::fill(history.get(), history.get() + 2 * numTaps + 8, 0.0f);
    setIR(ir, n);
}

// Replaces the first n coefficients and keeps the rest, as well as the history, so the filter can
// be changed in mid-stream. Coefficients beyond numTaps are ignored.
void FIR::setIR(float const* ir, unsigned long n)
{
    n = std::min<unsigned long>(n, static_cast<unsigned long>(numTaps));
    for (unsigned long k = 0; k < n; ++k)
        reversedTaps[numTaps - 1 - k] = ir[k];
}

void FIR::shiftHistory(float const* in, unsigned long n)
{
    std::size_t const N = numTaps;
    float* hist = history.get();
    // With N = 5 and n = 2, the three newest old inputs move to the front and the two new ones
    // follow. The ranges can overlap, hence memmove. A block of N or more replaces the history
    // completely.
    if (N > n) {
        std::memmove(hist, hist + n, sizeof(float) * (N - n));
        std::memcpy(hist + (N - n), in, sizeof(float) * n);
    } else {
        std::memcpy(hist, in + (n - N), sizeof(float) * N);
    }
}

template <int W, bool Adding> static void runBlock(FIR& f, float const* x, float* out, unsigned long n);
template <bool Adding> static void runSerial(FIR& f, float const* x, float* out, unsigned long n);

void FIR::process(float const* in, float* out, unsigned long n)
{
    if (useAvx)
        processAVX(in, out, n);
    else
        processSSE(in, out, n);
}

void FIR::processAdding(float const* in, float* out, unsigned long n)
{
    if (n < (useAvx ? 8u : 4u))
        runSerial<true>(*this, in, out, n);
    else if (useAvx)
        runBlock<8, true>(*this, in, out, n);
    else
        runBlock<4, true>(*this, in, out, n);
}

// Does not test the processor itself; process comes here when useAvx is set.
void FIR::processAVX(float const* in, float* out, unsigned long n)
{
    if (n < 8)
        processSerial(in, out, n);
    else
        runBlock<8, false>(*this, in, out, n);
}

void FIR::processSSE(float const* in, float* out, unsigned long n)
{
    if (n < 4)
        processSerial(in, out, n);
    else
        runBlock<4, false>(*this, in, out, n);
}

// The whole block is copied behind the history, so n must not exceed numTaps + 8.
void FIR::processSerial(float const* in, float* out, unsigned long n) { runSerial<false>(*this, in, out, n); }

// in and out must not overlap: outputs are written in step 2, before steps 3 and 4 read the input
// again.
template <int W, bool Adding> static void runBlock(FIR& f, float const* x, float* out, unsigned long n)
{
    using Groups = Width<W, Adding>;
    std::size_t const N = f.numTaps;
    float const* taps = f.reversedTaps.get();
    float* hist = f.history.get();
    // W more than the history outputs need: the last group of step 2 may
    // reach past them (the working area holds N + 8).
    std::size_t const m = std::min<std::size_t>(N + W, n);

    // 1. the block's first inputs follow the history in one contiguous array
    std::memcpy(hist + N, x, sizeof(float) * m);

    // 2. outputs that reach back into the history (j < N-1), the last group
    //    possibly a few beyond
    std::size_t const historyOutputs = std::min<std::size_t>(N - 1, n);
    // Output j needs the N values from hist[j + 1] to hist[j + N], the last of which is x[j]. For
    // N = 4, output 0 uses three past inputs and x[0].
    std::size_t j = 0;
    for (; j + 4 * W <= historyOutputs; j += 4 * W)
        Groups::template groups<4>(taps, N, hist + j + 1, out + j);
    // A group may run past historyOutputs but not past n. With N = 10, W = 8 and n = 64, groups at
    // 0 and 8 cover the 9 history outputs, and step 4 starts at 16.
    for (; j < historyOutputs && j + W <= n; j += W)
        Groups::template groups<1>(taps, N, hist + j + 1, out + j);
    for (; j < historyOutputs; ++j)
        put<Adding>(out + j, singleOutput(taps, N, hist + j + 1));

    // 3. keep the last N inputs
    f.shiftHistory(x, n);

    // 4. outputs that need only this block, read straight from the input
    j = std::max<std::size_t>(j, N - 1);
    // Reached when the block has fewer than N samples, or when the last group of step 2 already
    // ended at n.
    if (j >= n)
        return;
    float const* src = x; // x[j - (N-1)] for j = N-1
    // j is at most n here, so the unsigned difference cannot wrap. With W = 8, 61 remaining
    // outputs go as 32, 16 and 8, leaving 5.
    while (n - j >= 4 * W) {
        Groups::template groups<4>(taps, N, src + (j - (N - 1)), out + j);
        j += 4 * W;
    }
    while (n - j >= 2 * W) {
        Groups::template groups<2>(taps, N, src + (j - (N - 1)), out + j);
        j += 2 * W;
    }
    while (n - j >= W) {
        Groups::template groups<1>(taps, N, src + (j - (N - 1)), out + j);
        j += W;
    }
    if (j == n)
        return;
    // The last few: one group ending at the block's end, of which only the
    // outputs not yet written are kept (a single output costs a whole
    // group's dependent chain of additions).
    if (n - W >= N - 1) {
        // The group goes to a local array without adding, because it also recomputes outputs that
        // are already written; adding those again would count them twice. With W = 8, n = 21 and j
        // = 16, it starts at 13 and last[3..7] supply outputs 16..20.
        float last[W];
        std::size_t const first = n - W;
        Width<W, false>::template groups<1>(taps, N, src + (first - (N - 1)), last);
        for (; j < n; ++j)
            put<Adding>(out + j, last[j - first]);
        return;
    }
    // Here a group ending at n would need samples from before the start of x, so the outputs are
    // computed singly.
    for (; j < n; ++j)
        put<Adding>(out + j, singleOutput(taps, N, src + (j - (N - 1))));
}

template <bool Adding> static void runSerial(FIR& f, float const* in, float* out, unsigned long n)
{
    std::size_t const N = f.numTaps;
    float* hist = f.history.get();
    // Short blocks (n < 8) fit in the working area behind the history.
    std::memcpy(hist + N, in, sizeof(float) * n);
    for (std::size_t j = 0; j < n; ++j)
        put<Adding>(out + j, singleOutput(f.reversedTaps.get(), N, hist + j + 1));
    // Must follow the loop, whose windows still use the old history.
    f.shiftHistory(in, n);
}

// Sample-by-sample form that keeps the previous inputs newest first, with d[0] the latest. The
// block paths use the opposite order in the same array, so switching between them needs init
// first. Each input is read before its output is written, so in and out may be the same buffer.
void FIR::processLinear(float const* in, float* out, unsigned long n)
{
    std::size_t const N = numTaps;
    float* d = history.get();
    for (unsigned long i = 0; i < n; ++i) {
        float const x = in[i];
        float y = reversedTaps[N - 1] * x;
        for (std::size_t k = 1; k < N; ++k)
            y += reversedTaps[N - 1 - k] * d[k - 1];
        // Runs from the old end downwards so that no value is overwritten before it has moved on.
        for (std::size_t k = N - 1; k >= 2; --k)
            d[k - 1] = d[k - 2];
        if (N > 1)
            d[0] = x;
        out[i] = y;
    }
}

// ---- ZEV::SIMD::Fir --------------------------------------------------------------

namespace SIMD {

namespace {
// One tap gives order 0: no history is kept, and each output is h[0] times its input.
int checkedOrder(int numTaps)
{
    if (numTaps < 1)
        throw BufferSizeException(1, "Fir");
    return numTaps - 1;
}
} // namespace

Fir::Fir(int numTaps)
    : order(checkedOrder(numTaps))
    , bufferLength(order)
    , nextHistory(bufferLength)
    , history(bufferLength, 0.0f)
{
}

Fir::~Fir() = default;

// h holds order + 1 coefficients in natural order, h[0] for the current sample. Outputs are
// computed from the end backwards, so in and out may be the same buffer.
void Fir::process(float* out, float const* in, int numFrames, float const* h)
{
    int const P = order;
    // A negative count is treated as 0, which leaves the history as it was.
    int const n = numFrames > 0 ? numFrames : 0;
    int const m = std::min(n, P);
    float* next = nextHistory.get();
    float const* hist = history.get();

    // 1. the history for the next call, taken before any output is written
    for (int i = 0; i < P; ++i)
        next[i] = 0.0f;
    // With P = 4 and n = 3, next becomes in[2], in[1], in[0], hist[0].
    for (int i = 0; i < m; ++i)
        next[i] = in[n - 1 - i];
    for (int i = m; i < P; ++i)
        next[i] = hist[i - m];

    // 2. outputs that need no history, from the end backwards in groups of 16
    int j = n - 16;
    // j >= P keeps the earliest read, in[j - P], inside the block.
    for (; j >= P; j -= 16) {
        __m128 acc[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
        for (int k = 0; k <= P; ++k) {
            __m128 const hk = _mm_set1_ps(h[k]);
            for (int g = 0; g < 4; ++g)
                acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(hk, _mm_loadu_ps(in + j - k + 4 * g)));
        }
        for (int g = 0; g < 4; ++g)
            _mm_storeu_ps(out + j + 4 * g, acc[g]);
    }
    // Adding 15 moves j from the start of the group that did not fit to the last output still
    // unwritten.
    for (j += 15; j >= P; --j) {
        float sum = h[0] * in[j];
        for (int k = 1; k <= P; ++k)
            sum += h[k] * in[j - k];
        out[j] = sum;
    }

    // 3. outputs that reach into the history
    for (j = m - 1; j >= 0; --j) {
        float sum = h[0] * in[j];
        for (int k = 1; k <= j; ++k)
            sum += h[k] * in[j - k];
        // hist[0] is the sample just before in[0], so coefficient k of output j meets hist[k - j -
        // 1].
        for (int k = j + 1; k <= P; ++k)
            sum += h[k] * hist[k - j - 1];
        out[j] = sum;
    }

    // 4.
    float* keep = history.get();
    // The old history was needed up to the end of step 3, so it is replaced only now.
    for (int i = 0; i < P; ++i)
        keep[i] = next[i];
}

} // namespace SIMD
} // namespace ZEV

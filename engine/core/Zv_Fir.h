#pragma once
#include <cstddef>
#include <memory>

#include "engine/core/Zv_FloatBuffer.h"

namespace ZEV {

// Block FIR filter that owns its taps. Convolves 8 outputs at a time when the
// processor passed the feature test (else 4); every output is accumulated in
// the same tap order on every path, so results do not depend on the width or
// on how a signal is split into blocks.
class FIR {
public:
    // A filter of numTaps (at least 1; 0 is taken as 1) passing its input unchanged.
    explicit FIR(unsigned long numTaps);
    FIR(float const* ir, unsigned long numTaps);
    FIR(FIR&& other) noexcept;
    FIR& operator=(FIR&& other) noexcept;
    FIR(FIR const&) = delete;
    FIR& operator=(FIR const&) = delete;
    ~FIR();

    void init();
    // n is at most the tap count; later taps become 0.
    void init(float const* ir, unsigned long n);
    // Changes h[0 .. n-1] keeping the history and the other taps.
    void setIR(float const* ir, unsigned long n);

    void process(float const* in, float* out, unsigned long n);
    // out[j] += y[j]: each output is finished as process() computes it,
    // then added, so the sum rounds as process() followed by an addition.
    void processAdding(float const* in, float* out, unsigned long n);
    void processAVX(float const* in, float* out, unsigned long n);
    void processSSE(float const* in, float* out, unsigned long n);
    void processSerial(float const* in, float* out, unsigned long n);
    // Per-sample form with its own delay-line order; not mixed with process().
    void processLinear(float const* in, float* out, unsigned long n);

    unsigned long getNumTaps() const { return static_cast<unsigned long>(numTaps); }

    bool useAvx; // true: 8-wide path. Tests may clear it to run the 4-wide path.
    unsigned long long numTaps;
    std::unique_ptr<float[]> reversedTaps; // entry N-1-k holds h[k]
    std::unique_ptr<float[]> history;      // 2N + 8: last N inputs, then the working area

    // Keeps the last N inputs of a block of n in history[0 .. N-1].
    void shiftHistory(float const* in, unsigned long n);

private:
    void allocate(unsigned long taps);
};

namespace SIMD {

// FIR whose taps are passed with every block (order + 1 of them), so the
// response may change from block to block. Works from the end of the block
// backwards: the output may be the input array.
class Fir {
public:
    // numTaps must be at least 1 (else BufferSizeException).
    explicit Fir(int numTaps);
    ~Fir();
    Fir(Fir const&) = delete;
    Fir& operator=(Fir const&) = delete;

    void process(float* out, float const* in, int numFrames, float const* taps);

    int order;
    int bufferLength;

    FloatBuffer nextHistory;
    FloatBuffer history; // newest first: entry 0 is x[-1] of the next block
};

} // namespace SIMD
} // namespace ZEV

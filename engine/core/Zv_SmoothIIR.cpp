#include "engine/core/Zv_SmoothIIR.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ZEV {
namespace DSP {

namespace {

// Steps of a ramp of n samples: n − 1, at least 1 (written to avoid overflow).
int stepsFor(int n) { return n > 2 ? n - 1 : 1; }

// One advance of a process-wide multiplicative congruential state, returned
// as a float in [2, 4). Only the size of the value matters, so instances on
// different threads share the state without ordering.
float nextOffsetSeed(std::atomic<uint32_t>& seed)
{
    uint32_t x = seed.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = x * 663608941u;
    } while (!seed.compare_exchange_weak(x, next, std::memory_order_relaxed));
    uint32_t const bits = (next >> 9) | 0x40000000u;
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

// Tiny offsets (below 1.5e-15) that keep the state out of the denormal range.
struct Offsets {
    float d0, d1, d2;
};

Offsets makeOffsets(float r) { return {(r + 2.0f) * 2.5e-16f, -1.5e-16f * r, 8e-17f}; }

// A NaN or an infinity left in the state would never leave it.
float zeroIfNotFinite(float v) { return std::isfinite(v) ? v : 0.0f; }

inline void filterOne(float* x, float& s, float a1, float b0, float b1, float offset)
{
    float const w = x[0] - a1 * s;
    x[0] = b0 * w + b1 * s;
    s = zeroIfNotFinite(w + offset);
}

// Four samples with one set of coefficients; the state is refreshed (and
// cleared of NaN and infinities) after every second sample.
inline void filterFour(float* x, float& s, float a1, float b0, float b1, Offsets const& d)
{
    float const w0 = x[0] - a1 * s;
    x[0] = b0 * w0 + b1 * s + d.d2;
    float const w1 = x[1] - a1 * w0;
    x[1] = b0 * w1 + b1 * w0 + d.d1;
    s = zeroIfNotFinite(w1 + d.d0);
    float const w2 = x[2] - a1 * s;
    x[2] = b0 * w2 + b1 * s + d.d2;
    float const w3 = x[3] - a1 * w2;
    x[3] = b0 * w3 + b1 * w2 + d.d1;
    s = zeroIfNotFinite(w3 + d.d0);
}

} // namespace

SmoothIIR::SmoothIIR(int length)
    : rampStep(1.0f / static_cast<float>(stepsFor(length)))
    , rampLength(stepsFor(length))
{
}

SmoothIIR::SmoothIIR(int shortRamp, int longRamp, float threshold)
    : jumpThreshold(threshold)
    , rampLength(stepsFor(shortRamp))
    , shortRampLength(stepsFor(shortRamp))
    , longRampLength(stepsFor(longRamp))
    , adaptiveRamp(true)
{
}

void SmoothIIR::setCoeffs(float a0, float a1, float b0, float b1)
{
    a0Ramp.target = a0;
    a1Ramp.target = a1;
    b0Ramp.target = b0;
    b1Ramp.target = b1;
}

void SmoothIIR::startSegment()
{
    CoeffRamp* const ramps[] = {&a0Ramp, &a1Ramp, &b0Ramp, &b1Ramp};
    for (CoeffRamp* r : ramps) {
        r->start = r->end;
        r->value = r->end;
        r->end = r->target;
    }
    if (adaptiveRamp) {
        bool const bigJump = std::fabs(b0Ramp.end - b0Ramp.start) > jumpThreshold && !firstSegment;
        rampLength = bigJump ? longRampLength : shortRampLength;
        rampStep = 1.0f / static_cast<float>(rampLength);
    }
    firstSegment = false;
    for (CoeffRamp* r : ramps)
        r->increment = (r->end - r->start) * rampStep;
    stepsLeft = rampLength;
}

void SmoothIIR::step()
{
    a0Ramp.value += a0Ramp.increment;
    a1Ramp.value += a1Ramp.increment;
    b0Ramp.value += b0Ramp.increment;
    b1Ramp.value += b1Ramp.increment;
    if (stepsLeft > 0)
        --stepsLeft;
    else
        startSegment();
}

void SmoothIIR::process(float* buffer, int numFrames)
{
    static std::atomic<uint32_t> seed{1};
    if (stepsLeft < 0)
        startSegment();
    Offsets const d = makeOffsets(nextOffsetSeed(seed));
    float const leadOffsets[3] = {d.d0, d.d1, d.d2};

    float s = state;
    int const lead = numFrames > 0 ? numFrames % 4 : 0;
    for (int k = 0; k < lead; ++k) {
        filterOne(buffer + k, s, a1Ramp.value, b0Ramp.value, b1Ramp.value, leadOffsets[k]);
        step();
    }
    for (int i = lead; i < numFrames; i += 4) {
        filterFour(buffer + i, s, a1Ramp.value, b0Ramp.value, b1Ramp.value, d);
        step();
    }
    state = s;
}

void SmoothIIR::processNoInterp(float* buffer, int numFrames)
{
    static std::atomic<uint32_t> seed{1};
    Offsets const d = makeOffsets(nextOffsetSeed(seed));
    float const leadOffsets[3] = {d.d0, d.d1, d.d2};
    float const a1 = a1Ramp.target;
    float const b0 = b0Ramp.target;
    float const b1 = b1Ramp.target;

    float s = state;
    int const lead = numFrames > 0 ? numFrames % 4 : 0;
    for (int k = 0; k < lead; ++k)
        filterOne(buffer + k, s, a1, b0, b1, leadOffsets[k]);
    for (int i = lead; i < numFrames; i += 4)
        filterFour(buffer + i, s, a1, b0, b1, d);
    state = s;
}

} // namespace DSP
} // namespace ZEV

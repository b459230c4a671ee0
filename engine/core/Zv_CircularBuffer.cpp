/*
 * Keeps the newest samples of a signal in a ring and copies them back at a chosen delay. write
 * stores a block and advances writeIndex; both reads count back from endIndex, which turns an
 * index of 0 into size, and leave the ring unchanged. Reading with delay 0 right after a write
 * returns the block just written, if it fits the ring.
 */
#include "engine/core/Zv_CircularBuffer.h"

#include "engine/core/Zv_Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace ZEV {
namespace DSP {

namespace {

// Largest float below 2^31: every float up to it converts to int.
constexpr float kMaxIntFloat = 2147483520.0f;

void checkRate(float sampleRate)
{
    // The comparison is negated so that a NaN rate is rejected too.
    if (!(sampleRate > 0.0f))
        throw SampleRateException(988, "CircularBuffer");
}

// Runs in the initialiser list, before the constructor body, so it checks the rate itself. 100 ms
// at 48000 Hz gives 4800 samples; a maxBlockSize of 4096 raises that to 8192.
int ringSizeFor(float lengthMs, float sampleRate, int maxBlockSize)
{
    checkRate(sampleRate);
    float const samples = 0.001f * sampleRate * lengthMs;
    if (!(samples >= 1.0f) || samples > kMaxIntFloat)
        throw BufferSizeException(989, "CircularBuffer");
    long long const twoBlocks = 2ll * std::max(maxBlockSize, 0);
    if (twoBlocks > INT_MAX)
        throw BufferSizeException(989, "CircularBuffer");
    return std::max(static_cast<int>(samples), static_cast<int>(twoBlocks));
}

} // namespace

CircularBuffer::CircularBuffer(int ringSize, float rate)
    : size(ringSize)
    , sampleRate(rate)
    , data(ringSize, 0.0f)
{
    checkRate(rate);
    if (ringSize < 1)
        throw BufferSizeException(989, "CircularBuffer");
}

CircularBuffer::CircularBuffer(float lengthMs, float rate, int maxBlockSize)
    : size(ringSizeFor(lengthMs, rate, maxBlockSize))
    , sampleRate(rate)
    , data(size, 0.0f)
{
}

void CircularBuffer::write(float const* in, int numFrames)
{
    if (numFrames <= 0)
        return;
    if (numFrames > size) {
        // Only the last size samples survive; skip the others in place.
        int const skipped = numFrames - size;
        writeIndex = int((static_cast<long long>(writeIndex) + skipped) % size);
        in += skipped;
        numFrames = size;
    }
    float* ring = data.get();
    // A block ending exactly at the top also goes this way, so writeIndex returns to 0 and stays
    // below size. With size 8, writeIndex 6 and 5 frames, 2 go to the top, 3 to the bottom, and
    // writeIndex becomes 3.
    if (writeIndex + numFrames >= size) {
        int const first = size - writeIndex;
        std::memcpy(ring + writeIndex, in, sizeof(float) * first);
        std::memcpy(ring, in + first, sizeof(float) * (numFrames - first));
        writeIndex = numFrames - first;
    } else {
        std::memcpy(ring + writeIndex, in, sizeof(float) * numFrames);
        writeIndex += numFrames;
    }
}

void CircularBuffer::read(float* out, int delay, int numFrames) const
{
    if (numFrames <= 0)
        return;
    int lost = 0;
    if (numFrames > size) {
        // The ring holds only the last size of the samples asked for.
        lost = numFrames - size;
        std::fill(out, out + lost, 0.0f);
        out += lost;
        numFrames = size;
    }
    int const d = std::max(0, std::min(delay, size - numFrames));
    // The clamped delay keeps start above -size, so adding size once is enough. With size 8, end
    // 3, delay 2 and 4 frames, start is -3: samples 5, 6, 7 are copied, then 0.
    int const start = endIndex() - d - numFrames;
    float const* ring = data.get();
    if (start >= 0) {
        std::memcpy(out, ring + start, sizeof(float) * numFrames);
    } else if (start + numFrames <= 0) {
        std::memcpy(out, ring + start + size, sizeof(float) * numFrames);
    } else {
        int const wrapped = -start; // samples before index 0, taken from the top
        std::memcpy(out, ring + size - wrapped, sizeof(float) * wrapped);
        std::memcpy(out + wrapped, ring, sizeof(float) * (numFrames - wrapped));
    }
}

void CircularBuffer::readHalfSampleRate(float* out, int delay, int numFrames) const
{
    if (numFrames <= 0)
        return;
    long long const span = 2ll * numFrames;
    long long const d = std::max(0ll, std::min<long long>(delay, size - span));
    int const end = endIndex();
    long long const start = end - d - span;
    // Outputs whose sample lies more than one ring back are not held: 0.
    long long const oldest = end - static_cast<long long>(size);
    // With size 8, end 8, delay 0 and 6 outputs, start is -4 and oldest 0: two zeros, then samples
    // 0, 2, 4, 6.
    int k = 0;
    for (; k < numFrames && start + 2ll * k < oldest; ++k)
        out[k] = 0.0f;
    float const* ring = data.get();
    for (; k < numFrames; ++k) {
        long long j = start + 2ll * k;
        if (j < 0)
            j += size;
        out[k] = ring[j];
    }
}

} // namespace DSP
} // namespace ZEV

/*
 * Reads a delay line at a movable distance and hides each change of distance behind a cross-fade.
 * A setter only records the new target and starts the fade; process then mixes the old and new
 * taps over one or more blocks and finally adopts the target. Outside a fade the two delays are
 * equal, so one read is enough.
 */
#include "engine/core/Zv_XfadeDelay.h"

#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_Table.h"

#include <algorithm>
#include <cstring>

namespace ZEV {
namespace DSP {

XfadeDelay::XfadeDelay(CircularBuffer& ring, Table& fadeTable, int bufferSize, bool readHalfRate)
    : sampleRate(ring.getSampleRate())
    , maxDelay(ring.getSize())
    , tableSize(fadeTable.getTableSize())
    , halfTableSize(fadeTable.getHalfTableSize())
    , halfRate(readHalfRate)
    , newTap(bufferSize)
    , oldTap(bufferSize)
    , buffer(ring)
    , table(fadeTable)
{
    if (bufferSize < 1)
        throw BufferSizeException(1149, "XfadeDelay");
}

void XfadeDelay::setDelayInSamples(int delay)
{
    // Clamping comes before the comparison, so an out-of-range request that lands on the current
    // delay starts no fade.
    int const d = std::max(0, std::min(delay, maxDelay));
    if (d == currentDelay || crossfading)
        return;
    targetDelay = d;
    crossfading = true;
    fadePosition = 0;
}

void XfadeDelay::setDelayInMs(float ms)
{
    // Clamped while still a float: NaN, infinite and huge values do not convert.
    float const samples = sampleRate * 0.001f * ms;
    int delay = 0;
    // NaN fails both comparisons and leaves the delay at 0. Fractions are dropped: 2.5 ms at 44100
    // Hz is 110.25 samples and becomes 110.
    if (samples >= static_cast<float>(maxDelay))
        delay = maxDelay;
    else if (samples > 0.0f)
        delay = static_cast<int>(samples);
    setDelayInSamples(delay);
}

void XfadeDelay::readAt(float* out, int delay, int numFrames) const
{
    if (halfRate)
        buffer.readHalfSampleRate(out, delay, numFrames);
    else
        buffer.read(out, delay, numFrames);
}

void XfadeDelay::process(float* out, int numFrames)
{
    if (numFrames <= 0)
        return;
    float* fresh = newTap.get();
    readAt(fresh, targetDelay, numFrames);
    if (!crossfading) {
        std::memcpy(out, fresh, sizeof(float) * numFrames);
        return;
    }
    float* old = oldTap.get();
    readAt(old, currentDelay, numFrames);

    float const* t = table.getData();
    int const h = halfTableSize;
    int const p = fadePosition;
    // Limits table reads to the fade's remaining length. Past it, the new tap plays at full gain
    // and the old one is silenced.
    int const faded = std::max(0, std::min(numFrames, h - p));
    for (int i = 0; i < faded; ++i) {
        fresh[i] *= t[p + i];    // rising half
        old[i] *= t[h + p + i]; // falling half
    }
    for (int i = faded; i < numFrames; ++i)
        old[i] = 0.0f;
    for (int i = 0; i < numFrames; ++i)
        out[i] = fresh[i] + old[i];

    fadePosition = p + numFrames;
    // The fade closes when another block of this size would not fit. With h = 1024 and blocks of
    // 256, position 768 continues and 1024 ends it.
    if (fadePosition > h - numFrames) {
        crossfading = false;
        fadePosition = 0;
        currentDelay = targetDelay;
    }
}

} // namespace DSP
} // namespace ZEV

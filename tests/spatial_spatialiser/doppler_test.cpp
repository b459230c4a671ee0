/*
 * Measures the propagation delay and the pitch shift that a source's distance and motion cause.
 * The first test sends one impulse through a source at rest and finds where and how loud it comes
 * out. The second moves a source at constant speed while it plays a 1000 Hz tone, and takes the
 * frequency from zero crossings late in the output. Reflections are off in both, so only the
 * direct sound is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "spatialiser_helpers.h"

namespace {

using namespace ZEV;
using namespace SpatTest;

// Sample index of the largest value at or after from, relative to from.
int arrival(std::vector<float> const& w, int from)
{
    // Looks for the largest signed value, so it suits a positive impulse; of equal values the
    // first counts.
    return int(std::max_element(w.begin() + from, w.end()) - w.begin()) - from;
}

TEST(SpatialiserDoppler, PropagationDelayAndItsCap)
{
    struct Case {
        int bufferSize;
        float distance;
        bool doppler;
        int expectedDelay;
    };
    // The delay is cut to whole samples: 100 m gives 14117.6, so 14117. At 200 m it would be
    // 28235, more than the 23488 that remain beside a block of 512.
    Case const cases[] = {
        { 512, 34.0f, true, 4800 },            // 48000 · 34 / 340
        { 512, 34.0f, false, 0 },              // no delay without Doppler
        { 512, 200.0f, true, 24000 - 512 },    // capped: a block must fit behind the delay
        { 4096, 200.0f, true, 24000 - 4096 },  // the shell's block size
        { 4096, 100.0f, true, 14117 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bufferSize << " frames, " << c.distance << " m");
        auto s = makeSource(c.bufferSize);
        s->toggleDoppler(c.doppler);
        s->toggleReflections(false);
        s->updatePosition(0.0f, 0.0f, c.distance);
        // More than 60000 samples in either block size, enough for the latest start, 8205, plus
        // the longest delay.
        int const blocks = 60000 / c.bufferSize + 2;
        std::vector<float> input(static_cast<size_t>(blocks) * c.bufferSize, 0.0f);
        int const start = std::max(2 * c.bufferSize, 6000) + 13; // after the panner faded in
        input[start] = 1.0f;
        std::vector<float> const w = render(*s, input, c.bufferSize, 0);
        EXPECT_NEAR(arrival(w, start), c.expectedDelay, 1);
        EXPECT_NEAR(w[start + arrival(w, start)], 1.0f / c.distance, 1e-5f);
    }
}

// Frequency from the first and the last upward zero crossing in a window,
// each placed by linear interpolation.
double measuredFrequency(std::vector<float> const& x, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // With -0.25 before and 0.75 after the crossing, this adds 0.25 to the earlier index.
            double const t = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // The number of periods is one less than the number of crossings. The window must hold at
    // least two, or the divisor is zero.
    return (crossings - 1) / (last - first) * kRate;
}

TEST(SpatialiserDoppler, MovingSourceShiftsTheTone)
{
    struct Case {
        float startDistance, speed, expected;
    };
    // The shift is 1000 · (1 - speed / 340), so 17 m/s towards the listener gives 1050. Distances
    // stay between about 57 and 100 m or 20 and 63 m, well below the delay cap.
    Case const cases[] = { { 100.0f, -17.0f, 1050.0f }, { 20.0f, 17.0f, 950.0f } };
    int const block = 512;
    int const blocks = int(2.5f * kRate) / block;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s");
        auto s = makeSource(block);
        s->toggleReflections(false);
        int const n = s->getNumOutputChannels();
        std::vector<float> in(block), out(static_cast<size_t>(block) * n), w;
        for (int b = 0; b < blocks; ++b) {
            float const t = float(b * block) / kRate;
            s->updatePosition(0.0f, 0.0f, c.startDistance + c.speed * t);
            // The phase runs on from block to block; a restart would add false crossings.
            for (int i = 0; i < block; ++i)
                in[i] = float(std::sin(2.0 * M_PI * 1000.0 * double(b * block + i) / kRate));
            s->processInterleaved(in.data(), out.data(), 1, block, Channel::Left);
            for (int i = 0; i < block; ++i)
                w.push_back(out[static_cast<size_t>(i) * n]);
        }
        // After the glide has settled.
        EXPECT_NEAR(measuredFrequency(w, size_t(1.4f * kRate), w.size()), c.expected, 1.0);
    }
}

} // namespace

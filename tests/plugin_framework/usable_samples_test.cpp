// Where audio enters a plug-in: NaN, the infinities and magnitudes of 2^32
// and more become silence, in any channel and at any frame (the vector
// body's and the tail's); every other sample, the largest usable one
// included, stays bit for bit.
#include "framework/base/UsableSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using ZEV::silenceUnusableSamples;

std::vector<float> edgeSamples(int n)
{
    // These values are easily altered by careless filtering: negative zero, the smallest denormal
    // and, on both sides of zero, the float just below the limit. They repeat every 7 frames, so
    // longer blocks hold them at many positions.
    const float usable[] = { 0.5f, -0.0f, std::numeric_limits<float>::denorm_min(),
                             std::nextafter(ZEV::kUnusableSampleMagnitude, 0.0f),
                             -std::nextafter(ZEV::kUnusableSampleMagnitude, 0.0f), -1.0f, 1e-30f };
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = usable[i % 7];
    return x;
}

// Comparing floats with == would take -0.0 for 0.0, so the bytes are compared. The sizes are
// checked first, which keeps memcmp inside both arrays.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

TEST(UsableSamples, UsableBlocksStayBitForBit)
{
    for (int n : { 0, 1, 7, 512 }) {
        std::vector<float> a = edgeSamples(n), b = edgeSamples(n);
        // A null channel pointer has to be passed over without being read, and an empty block must
        // work too.
        float* channels[] = { a.data(), nullptr, b.data() };
        silenceUnusableSamples(channels, 3, n);
        EXPECT_TRUE(sameBits(a, edgeSamples(n))) << n;
        EXPECT_TRUE(sameBits(b, edgeSamples(n))) << n;
    }
}

TEST(UsableSamples, EachUnusableSampleBecomesSilenceAlone)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The limit itself counts as unusable, while its lower neighbour in edgeSamples has to
    // survive.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                          inf, -inf, ZEV::kUnusableSampleMagnitude, -std::numeric_limits<float>::max() };
    // For 7 frames the positions are 0, 3 and 6, for 512 they are 0, 256 and 511, and for 1 all
    // three are frame 0.
    for (int n : { 1, 7, 512 })
        for (int frame : { 0, n / 2, n - 1 })
            for (float value : bad) {
                SCOPED_TRACE(testing::Message() << value << " at frame " << frame << " of " << n);
                std::vector<float> clean = edgeSamples(n), hit = edgeSamples(n);
                hit[static_cast<size_t>(frame)] = value;
                float* channels[] = { clean.data(), hit.data() };
                silenceUnusableSamples(channels, 2, n);
                std::vector<float> expected = edgeSamples(n);
                // The comparison is by bits, so the silence has to be positive zero.
                expected[static_cast<size_t>(frame)] = 0.0f;
                EXPECT_TRUE(sameBits(hit, expected));
                EXPECT_TRUE(sameBits(clean, edgeSamples(n)));
            }
}

} // namespace

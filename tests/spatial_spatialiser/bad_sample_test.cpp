// A third-order source with its directivity on, after one bad input sample
// (NaN, or a block of +Inf or -Inf): every output channel is finite again
// within a block of leaving the source's delay line, and soon matches a
// source that only heard the clean tone.
#include "spatialiser_helpers.h"
#include "engine/spatial/ZEV_Core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace ZEV;

using SpatTest::kBlock;
using SpatTest::kRate;
constexpr int kChannels = 16;

std::unique_ptr<Spatialiser> sourceFacingAway()
{
    CoreError error = CoreError::UnknownError;
    auto s = CreateSpatialiserUPtr(error, kRate, kBlock, nullptr, PannerType::Ambisonic, PannerType::Ambisonic,
                                   AmbisonicsFormat::AmbiX3rd, AmbisonicsFormat::AmbiX1st);
    EXPECT_EQ(error, CoreError::Success);
    if (!s)
        return s;
    s->updatePosition(ZvVector { 1.0f, 0.0f, 2.0f });
    s->toggleDirectionalFilter(true);
    // Facing +z, away from the listener at the origin: the shelves cut.
    s->setDirectionalFilterParams(0.0f, 0.0f, 0.8f, 90.0f);
    return s;
}

std::vector<float> tone(long first)
{
    std::vector<float> b(kBlock);
    for (int i = 0; i < kBlock; ++i)
        b[std::size_t(i)] = float(0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(first + i) / kRate));
    return b;
}

bool allFinite(std::vector<float> const& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

TEST(SpatialiserBadSample, DirectivityRecoversWithinABlock)
{
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        char const* name;
        float value;
        bool wholeBlock;
    };
    Case const cases[] = { { "one NaN sample", nan, false }, { "a block of +Inf", inf, true },
                           { "a block of -Inf", -inf, true } };
    int const settleBlocks = int(0.5f * kRate) / kBlock;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = sourceFacingAway();
        auto fresh = sourceFacingAway();
        ASSERT_TRUE(hit && fresh);
        std::vector<float> outHit(kBlock * kChannels), outFresh(kBlock * kChannels);
        ASSERT_EQ(hit->getNumOutputChannels(), kChannels);
        for (int k = 0; k < 10; ++k) {
            std::vector<float> in = tone(long(k - 11) * kBlock);
            ASSERT_EQ(hit->processInterleaved(in.data(), outHit.data(), 1, kBlock, Channel::Left), 0);
        }
        std::vector<float> bad = tone(-long(kBlock));
        for (int i = 0; i < kBlock; ++i)
            if (c.wholeBlock || i == 100)
                bad[std::size_t(i)] = c.value;
        ASSERT_EQ(hit->processInterleaved(bad.data(), outHit.data(), 1, kBlock, Channel::Left), 0);

        for (int k = 0; k <= settleBlocks; ++k) {
            std::vector<float> in = tone(long(k) * kBlock);
            ASSERT_EQ(hit->processInterleaved(in.data(), outHit.data(), 1, kBlock, Channel::Left), 0);
            ASSERT_EQ(fresh->processInterleaved(in.data(), outFresh.data(), 1, kBlock, Channel::Left), 0);
            // The Doppler delay (2.2 m, about 310 samples) may carry the bad
            // block into the first clean one.
            if (k >= 1) {
                ASSERT_TRUE(allFinite(outHit)) << "clean block " << k;
            }
        }
        for (std::size_t i = 0; i < outHit.size(); ++i)
            ASSERT_NEAR(outHit[i], outFresh[i], 1e-4 + 1e-3 * std::fabs(outFresh[i])) << "channel " << i % kChannels;
    }
}

} // namespace

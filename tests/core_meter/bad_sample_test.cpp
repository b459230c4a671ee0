// The mix meter after one bad input sample (NaN, or a block of +Inf): its
// readings stay numbers and, once the windows have passed, agree with a
// meter that only ever heard the clean signal.
#include "engine/core/Zv_AmbiMeterImpl.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace ZEV;

using ZEVTest::kBlock;
using ZEVTest::kRate;
constexpr int kChannels = 9;

// One block of a 1 kHz tone arriving from the front-left, in second-order
// ambiX (W, Y, Z, X; higher orders silent), starting at sample `first`.
void toneBlock(long first, std::vector<std::vector<float>>& mix)
{
    float const gains[4] = { 1.0f, 0.5f, 0.0f, 0.8660254f };
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < kBlock; ++i) {
            double const s = 0.5 * std::sin(2 * ZEVTest::kPi * 1000.0 * double(first + i) / kRate);
            mix[std::size_t(c)][std::size_t(i)] = c < 4 ? float(gains[c] * s) : 0.0f;
        }
}

void feed(AmbiMeter& meter, std::vector<std::vector<float>>& mix)
{
    std::vector<float*> pointers;
    for (auto& channel : mix)
        pointers.push_back(channel.data());
    AudioBufferList in(pointers.data(), kBlock, kChannels);
    meter.process(in, kBlock);
}

TEST(AmbiMeterBadSample, ReadingsRecoverAndMatchACleanMeter)
{
    struct Case {
        char const* name;
        std::function<void(std::vector<std::vector<float>>&)> spoil;
    };
    Case const cases[] = {
        { "one NaN sample in W", [](auto& mix) { mix[0][200] = std::numeric_limits<float>::quiet_NaN(); } },
        { "a block of +Inf in X", [](auto& mix) { mix[3].assign(kBlock, std::numeric_limits<float>::infinity()); } },
    };
    int const peakWindowBlocks = kRate / 5 / kBlock;
    int const cleanBlocks = 35 * kRate / 10 / kBlock; // 3.5 s: past the 3 s short-term window
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AmbiMeter> hit(new AmbiMeterImpl(kRate, kBlock, AmbisonicsFormat::AmbiX2nd));
        std::unique_ptr<AmbiMeter> fresh(new AmbiMeterImpl(kRate, kBlock, AmbisonicsFormat::AmbiX2nd));
        std::vector<std::vector<float>> mix(kChannels, std::vector<float>(kBlock));
        for (int k = 0; k < 20; ++k) {
            toneBlock(long(k - 21) * kBlock, mix);
            feed(*hit, mix);
        }
        toneBlock(-long(kBlock), mix);
        c.spoil(mix);
        feed(*hit, mix);

        for (int k = 0; k < cleanBlocks; ++k) {
            toneBlock(long(k) * kBlock, mix);
            feed(*hit, mix);
            feed(*fresh, mix);
            ASSERT_FALSE(std::isnan(hit->getMomentaryLoudness())) << "clean block " << k;
            ASSERT_FALSE(std::isnan(hit->getShortTermLoudness())) << "clean block " << k;
            ASSERT_FALSE(std::isnan(hit->getIntegratedLoudness())) << "clean block " << k;
            if (k > peakWindowBlocks) {
                ASSERT_TRUE(std::isfinite(hit->getPeakValue())) << "clean block " << k;
            }
        }
        EXPECT_NEAR(hit->getMomentaryLoudness(), fresh->getMomentaryLoudness(), 0.01);
        EXPECT_NEAR(hit->getShortTermLoudness(), fresh->getShortTermLoudness(), 0.01);
        EXPECT_NEAR(hit->getIntegratedLoudness(), fresh->getIntegratedLoudness(), 0.1);
        EXPECT_NEAR(hit->getPeakValue(), fresh->getPeakValue(), 0.01);

        // A reset forgets whatever the bad block left in the all-time peak.
        hit->resetAllTimePeakValue();
        toneBlock(long(cleanBlocks) * kBlock, mix);
        feed(*hit, mix);
        feed(*fresh, mix);
        EXPECT_NEAR(hit->getAllTimePeakValue(), fresh->getAllTimePeakValue(), 0.01);
    }
}

} // namespace

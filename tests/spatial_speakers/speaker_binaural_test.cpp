/*
 * Runs the speaker array with panners that model the two ears, checking which tables they require,
 * whether left and right mirror each other, and whether extreme settings give finite audio. The
 * two rendering tests share one full table set from allTables, while the construction test makes
 * small sets of its own. An array is handed a bare pointer to its tables, so the set is kept alive
 * longer than the array throughout.
 */
#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_SharedDataImpl.h"
#include "engine/spatial/Zv_SpeakerArrayImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace ZEV;
using HrtfType = SharedData::HrtfType;

constexpr int kBinauralBlock = 256;

SharedDataImpl& allTables()
{
    // Created on the first call and kept until the program ends, so the tables are generated once
    // and the pointer stays valid for every array built on them.
    static SharedDataImpl data(48000.0f, HrtfType::All);
    return data;
}

std::unique_ptr<SpeakerArrayImpl> build(PannerType type, SharedDataImpl* data, SpeakerConfiguration configuration,
    float rate = 48000.0f, int block = kBinauralBlock)
{
    return std::unique_ptr<SpeakerArrayImpl>(
        new SpeakerArrayImpl(rate, block, 1.0f, data, configuration, type, false, false));
}

TEST(SpeakerArrayBinaural, HrtfPannersNeedTheirTable)
{
    struct Case {
        PannerType type;
        HrtfType tables; // None also stands for a null shared data
        bool builds;
    };
    // One table does not stand in for another: the standard table does not serve HrtfHq, nor the
    // high-quality table HrtfStandard.
    Case const cases[] = {
        { PannerType::HrtfHq, HrtfType::None, false },
        { PannerType::HrtfStandard, HrtfType::None, false },
        { PannerType::HrtfHq, HrtfType::Standard, false },
        { PannerType::HrtfStandard, HrtfType::HighQuality, false },
        { PannerType::HrtfHq, HrtfType::HighQuality, true },
        { PannerType::HrtfStandard, HrtfType::StandardFullRate, true },
    };
    for (Case const& c : cases) {
        // The tables are made at 8000 Hz while build defaults to 48000, so construction does not
        // require the two rates to match.
        SharedDataImpl data(8000.0f, c.tables);
        if (c.builds) {
            EXPECT_EQ(build(c.type, &data, SpeakerConfiguration::Axes6)->getNumOfSpeakers(), 6);
        } else {
            EXPECT_THROW(build(c.type, &data, SpeakerConfiguration::Axes6), HrtfTableNotGeneratedException);
        }
    }
    for (PannerType type : { PannerType::HrtfHq, PannerType::HrtfStandard })
        EXPECT_THROW(build(type, nullptr, SpeakerConfiguration::Axes6), HrtfTableNotGeneratedException);
    // The approximate and stereo panners need no shared data.
    for (PannerType type : { PannerType::Approx, PannerType::Stereo })
        EXPECT_EQ(build(type, nullptr, SpeakerConfiguration::Layout5_0_1_1)->getNumOfSpeakers(), 7);
}

std::vector<float> noise(int n, unsigned seed)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (float& v : out) {
        // Unsigned arithmetic wraps around by definition, so a given seed yields the same sequence
        // on each run.
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits of a 32-bit value leaves 24, which a float holds exactly.
        // Dividing by 2^24 gives 0 up to just below 1, and the shift centres that on zero.
        v = float(seed >> 8) / float(1u << 24) - 0.5f;
    }
    return out;
}

// Both ears after several blocks of noise on one speaker.
std::vector<std::vector<float>> earsOf(PannerType type, int speaker, int blocks = 4)
{
    auto array = build(type, &allTables(), SpeakerConfiguration::Axes6);
    AudioBufferList in(kBinauralBlock, 6), out(kBinauralBlock, 2);
    std::vector<std::vector<float>> ears(2);
    for (int b = 0; b < blocks; ++b) {
        // The seed depends only on the block number, so calls for different speakers hear
        // identical noise. The mirror test relies on this to compare sample by sample.
        std::vector<float> const x = noise(kBinauralBlock, 11u + unsigned(b));
        std::copy(x.begin(), x.end(), in.channels[speaker]);
        array->processSpeakers(in, out, kBinauralBlock);
        for (int ch = 0; ch < 2; ++ch)
            ears[size_t(ch)].insert(ears[size_t(ch)].end(), out.channels[ch], out.channels[ch] + kBinauralBlock);
    }
    return ears;
}

double energy(std::vector<float> const& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += double(v) * v;
    return sum;
}

// The head model is left-right symmetric: the right speaker heard in one ear
// is the left speaker heard in the other, and the near ear is the louder.
TEST(SpeakerArrayBinaural, LeftAndRightSpeakersMirrorEachOther)
{
    for (PannerType type : { PannerType::HrtfHq, PannerType::HrtfStandard, PannerType::Approx }) {
        // Speaker 0 is the right one and speaker 1 the left; within each result, index 0 is the
        // left ear and index 1 the right.
        auto const right = earsOf(type, 0), left = earsOf(type, 1);
        double peak = 0.0;
        for (float v : right[1])
            peak = std::max(peak, std::fabs(double(v)));
        // The near ear's peak sets the tolerance below, 5e-7 for a peak of 0.05. The lower bound
        // also keeps silence from passing as perfect symmetry.
        ASSERT_GT(peak, 0.05) << int(type);
        for (size_t i = 0; i < right[0].size(); ++i) {
            ASSERT_NEAR(right[0][i], left[1][i], 1e-5 * peak) << int(type) << " " << i;
            ASSERT_NEAR(right[1][i], left[0][i], 1e-5 * peak) << int(type) << " " << i;
        }
        EXPECT_GT(energy(right[1]), 1.5 * energy(right[0])) << int(type);
    }
}

// Accepted edge values render finite audio (run under the sanitizers).
TEST(SpeakerArrayBinaural, EdgeRatesAndBlockSizes)
{
    struct Case {
        float rate;
        int block;
    };
    for (PannerType type : { PannerType::HrtfHq, PannerType::HrtfStandard, PannerType::Approx }) {
        for (Case c : { Case { 8000.0f, 1 }, Case { 768000.0f, 4096 }, Case { 48000.0f, 65536 }, Case { 1.0f, 7 } }) {
            // The shared tables stay at 48000 Hz while the arrays run at rates from 1 to 768000.
            auto array = build(type, &allTables(), SpeakerConfiguration::Axes6, c.rate, c.block);
            array->updateListenerHeadPosition({ -0.2f, 0.5f, 0.1f });
            // Three output channels, one more than there are ears, so the surplus channel is
            // checked for finite values as well.
            AudioBufferList in(c.block, 6), out(c.block, 3);
            for (int s = 0; s < 6; ++s) {
                std::vector<float> const x = noise(c.block, unsigned(s));
                std::copy(x.begin(), x.end(), in.channels[s]);
            }
            array->processSpeakers(in, out, c.block);
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 0; i < c.block; ++i)
                    ASSERT_TRUE(std::isfinite(out.channels[ch][i])) << int(type) << " " << c.rate << " " << c.block;
        }
    }
}

} // namespace

// Sizes and rates a host can hand over: rates beyond the HRTF tables and
// buffer sizes below 1 are refused with codes, and blocks longer than the
// announced buffer size are processed as if the host had cut them.
#include "engine/spatial/ZEV_Core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace ZEV;

constexpr SpeakerConfiguration kConfiguration = static_cast<SpeakerConfiguration>(0);

void fillNoise(AudioBufferList& list, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    for (int c = 0; c < list.numChannels; ++c)
        for (int i = 0; i < list.numFrames; ++i)
            list.channels[c][i] = noise(rng);
}

// Channels c of list from frame `from` on, n frames, as a list of its own.
struct Window {
    Window(AudioBufferList const& list, int from, int n)
        : pointers(list.numChannels)
        , view((fill(list, from), pointers.data()), n, list.numChannels)
    {
    }
    void fill(AudioBufferList const& list, int from)
    {
        for (int c = 0; c < list.numChannels; ++c)
            pointers[c] = list.channels[c] + from;
    }
    std::vector<float*> pointers;
    AudioBufferList view;
};

} // namespace

TEST(HostSizes, SharedDataRefusesRatesBeyondItsTables)
{
    for (float rate : { 384001.0f, 1e8f, 1e9f, 3e38f, std::numeric_limits<float>::infinity() }) {
        for (auto type : { SharedData::HrtfType::None, SharedData::HrtfType::All }) {
            CoreError err = CoreError::Success;
            EXPECT_FALSE(CreateSharedDataUPtr(err, rate, type)) << rate;
            EXPECT_EQ(err, CoreError::BadSampleRate) << rate;
        }
    }
    CoreError err = CoreError::UnknownError;
    EXPECT_TRUE(CreateSharedDataUPtr(err, 384000.0f, SharedData::HrtfType::StandardFullRate));
    EXPECT_EQ(err, CoreError::Success);
}

TEST(HostSizes, BufferSizesBelowOneAreRefused)
{
    for (int size : { 0, -1, std::numeric_limits<int>::min() }) {
        CoreError err = CoreError::Success;
        EXPECT_FALSE(CreateAmbiAnalysisUPtr(err, 48000, size, AmbisonicsFormat::AmbiX3rd, kConfiguration)) << size;
        EXPECT_EQ(err, CoreError::BadBufferSize) << size;
        err = CoreError::Success;
        EXPECT_FALSE(CreateAmbiBinauralRendererUptr(err, 48000.0f, size, AmbisonicsFormat::AmbiX3rd)) << size;
        EXPECT_EQ(err, CoreError::BadBufferSize) << size;
    }
}

// A renderer made for 512 given 1024 and 1500 frames at once renders what a
// second renderer renders from the same stream in pieces of at most 512.
TEST(HostSizes, RendererTakesBlocksLongerThanItsBufferSize)
{
    for (AmbisonicsFormat format : { AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX3rd }) {
        CoreError err = CoreError::UnknownError;
        auto whole = CreateAmbiBinauralRendererUptr(err, 48000.0f, 512, format);
        ASSERT_TRUE(whole);
        auto cut = CreateAmbiBinauralRendererUptr(err, 48000.0f, 512, format);
        ASSERT_TRUE(cut);
        for (int frames : { 1024, 1500 }) {
            AudioBufferList in(frames, 16), out(frames, 2), reference(frames, 2);
            fillNoise(in, unsigned(frames));
            EXPECT_EQ(whole->process(in, out, frames), 0);
            for (int from = 0; from < frames; from += 512) {
                int const n = std::min(512, frames - from);
                Window const piece(in, from, n);
                Window target(reference, from, n);
                cut->process(piece.view, target.view, n);
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    ASSERT_EQ(out.channels[c][i], reference.channels[c][i]) << c << " " << i;
        }
    }
}

// An analysis made for 512 given 1024 frames measures them as one block, as
// an analysis made for 1024 does.
TEST(HostSizes, AnalysisTakesBlocksLongerThanItsBufferSize)
{
    CoreError err = CoreError::UnknownError;
    auto small = CreateAmbiAnalysisUPtr(err, 48000, 512, AmbisonicsFormat::AmbiX3rd, kConfiguration);
    ASSERT_TRUE(small);
    auto large = CreateAmbiAnalysisUPtr(err, 48000, 1024, AmbisonicsFormat::AmbiX3rd, kConfiguration);
    ASSERT_TRUE(large);
    AudioBufferList in(1024, 16);
    fillNoise(in, 4);
    // A first block lets both decoders' gains settle.
    EXPECT_EQ(small->process(in, 512), 0);
    EXPECT_EQ(large->process(in, 512), 0);
    EXPECT_EQ(small->process(in, 1024), 0);
    EXPECT_EQ(large->process(in, 1024), 0);
    int const n = small->getNumVertices();
    std::vector<float> a(n), b(n);
    small->getVertexPowerValues(a.data());
    large->getVertexPowerValues(b.data());
    for (int v = 0; v < n; ++v) {
        EXPECT_GT(b[v], 0.0f);
        EXPECT_NEAR(a[v], b[v], 1e-5f * b[v]) << v;
    }
}

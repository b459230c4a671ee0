// A VST3 host that announces 512-frame blocks and then sends longer ones
// gets them processed: no write past the plug-in's buffers, and output as
// finite and as loud as the same signal in 512-frame blocks.
#include "SuiteBundles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace HostingTest;

namespace {

constexpr int kFrames = 32768;

// The output's peak over kFrames of a 1 kHz tone at -12 dBFS in every input
// channel, sent in blocks of blockSize; fails on a sample that is not finite.
float peakOf(juce::AudioPluginInstance& instance, int blockSize)
{
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    const double step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / kSampleRate;
    float peak = 0.0f;
    instance.reset();
    for (int start = 0; start < kFrames; start += blockSize) {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(c, i, 0.25f * static_cast<float>(std::sin(step * (start + i))));
        instance.processBlock(buffer, midi);
        for (int c = 0; c < instance.getTotalNumOutputChannels(); ++c)
            for (int i = 0; i < blockSize; ++i) {
                const float sample = buffer.getSample(c, i);
                if (!std::isfinite(sample)) {
                    ADD_FAILURE() << "channel " << c << " frame " << start + i << " is " << sample;
                    return INFINITY;
                }
                peak = std::max(peak, std::abs(sample));
            }
    }
    return peak;
}

class LongBlocks : public testing::TestWithParam<const Bundle*> {};

} // namespace

TEST_P(LongBlocks, AreProcessedLikeAnnouncedOnes)
{
    Host host;
    auto instance = host.load(*GetParam(), Format::Vst3);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(kSampleRate, kBlockSize);
    // A first pass lets gains that ramp in from the start (Helmix's) settle.
    peakOf(*instance, kBlockSize);
    const float announced = peakOf(*instance, kBlockSize);
    ASSERT_TRUE(std::isfinite(announced));
    for (const int blockSize : { 1024, 2048, 4096, 8192, 16384 }) {
        SCOPED_TRACE(testing::Message() << blockSize << "-frame blocks");
        // 1 dB of room for where the tone's peaks fall.
        EXPECT_LE(peakOf(*instance, blockSize), announced * 1.122f) << "announced blocks peak at " << announced;
    }
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Bundles, LongBlocks, testing::ValuesIn(suiteBundles()),
                         [](const testing::TestParamInfo<const Bundle*>& info) { return info.param->name; });

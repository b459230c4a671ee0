// A VST3 host that announces 512-frame blocks and then sends longer ones
// gets them processed as if it had sent 512-frame blocks: the output of a
// signal in long blocks is the output of the same signal in announced ones.
#include "SuiteBundles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace HostingTest;

namespace {

// 31744 frames, each boundary on an announced block's.
const std::vector<int> kLongBlocks { 1024, 2048, 4096, 8192, 16384 };

int totalOf(const std::vector<int>& blocks)
{
    int total = 0;
    for (const int size : blocks)
        total += size;
    return total;
}

// Noise at -20 dBFS, another sequence in every channel.
juce::AudioBuffer<float> testSignal(int channels, int frames)
{
    juce::AudioBuffer<float> signal(channels, frames);
    for (int c = 0; c < channels; ++c) {
        juce::Random random(1000 + c);
        for (int i = 0; i < frames; ++i)
            signal.setSample(c, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return signal;
}

// What a newly loaded instance of the bundle, prepared for 512-frame blocks
// and run a while on silence (so the shell's reconfiguration and gains that
// ramp in from the start, Helmix's, are done), outputs for the signal sent
// in blocks of these sizes. Nothing when it does not load.
std::optional<juce::AudioBuffer<float>> render(const Bundle& bundle, const std::vector<int>& blocks)
{
    Host host;
    auto instance = host.load(bundle, Format::Vst3);
    if (instance == nullptr)
        return std::nullopt;
    instance->prepareToPlay(kSampleRate, kBlockSize);
    int warmUp = 0;
    EXPECT_TRUE(renderUntil(*instance, [&] { return ++warmUp > 40; }));

    const int channels = std::max(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    const auto input = testSignal(channels, totalOf(blocks));
    juce::AudioBuffer<float> output(instance->getTotalNumOutputChannels(), input.getNumSamples());
    juce::MidiBuffer midi;
    int start = 0;
    for (const int size : blocks) {
        juce::AudioBuffer<float> block(channels, size);
        for (int c = 0; c < channels; ++c)
            block.copyFrom(c, 0, input, c, start, size);
        instance->processBlock(block, midi);
        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom(c, start, block, c, 0, size);
        start += size;
    }
    instance->releaseResources();
    return output;
}

class LongBlocks : public testing::TestWithParam<const Bundle*> {};

} // namespace

TEST_P(LongBlocks, AreProcessedLikeAnnouncedOnes)
{
    const auto announced = render(*GetParam(), std::vector<int>(size_t(totalOf(kLongBlocks) / kBlockSize), kBlockSize));
    ASSERT_TRUE(announced);
    const auto longer = render(*GetParam(), kLongBlocks);
    ASSERT_TRUE(longer);
    ASSERT_EQ(longer->getNumChannels(), announced->getNumChannels());

    const int frames = announced->getNumSamples();
    double power = 0.0;
    for (int c = 0; c < announced->getNumChannels(); ++c)
        power += std::pow(double(announced->getRMSLevel(c, 0, frames)), 2.0);
    ASSERT_GT(power, 1e-6) << "the output in announced blocks is silent";
    // Within rounding (-100 dB of the output's level) on every channel.
    const double allowed = 1e-5 * std::sqrt(power);
    for (int c = 0; c < announced->getNumChannels(); ++c) {
        double error = 0.0;
        int firstDifference = -1;
        for (int i = 0; i < frames; ++i) {
            const double difference = double(longer->getSample(c, i)) - double(announced->getSample(c, i));
            error += difference * difference;
            if (firstDifference < 0 && std::abs(difference) > allowed)
                firstDifference = i;
        }
        EXPECT_LE(std::sqrt(error / frames), allowed)
            << "channel " << c << " differs from frame " << firstDifference << " on (announced "
            << announced->getSample(c, std::max(firstDifference, 0)) << ", long blocks "
            << longer->getSample(c, std::max(firstDifference, 0)) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Bundles, LongBlocks, testing::ValuesIn(suiteBundles()),
                         [](const testing::TestParamInfo<const Bundle*>& info) { return info.param->name; });

// A host that sends a normalised value outside 0..1 gets no louder output
// than with the value at either end of the range (the spread's gains are
// linear in it between the ends).
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace HostingTest;

namespace {

constexpr int kSpreadIndex = 14; // "S01: Spread"

// Sets the spread, lets the value reach the plug-in, then returns the
// largest output sample of a 1 kHz tone of amplitude 0.5 on the first input.
float peakWithSpread(Format format, juce::AudioPluginInstance& instance, float spread)
{
    parameterAt(format, instance, kSpreadIndex)->setValue(spread);
    // The host hands the value over with a later block (VST3 through its
    // dispatcher, LV2 in the next run): some blocks and messages first.
    int settle = 0;
    EXPECT_TRUE(renderUntil(instance, [&] { return ++settle > 20; }));
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, kBlockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 4; ++block) {
        buffer.clear();
        for (int s = 0; s < kBlockSize; ++s)
            buffer.setSample(0, s,
                             0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                * (block * kBlockSize + s) / kSampleRate)));
        instance.processBlock(buffer, midi);
        peak = std::max(peak, buffer.getMagnitude(0, kBlockSize));
    }
    return peak;
}

} // namespace

class HostileValues : public testing::TestWithParam<Format> {};

TEST_P(HostileValues, SpreadOutsideTheRangeIsNoLouderThanAtItsEnds)
{
    Host host;
    auto instance = host.load(GetParam());
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(kSampleRate, kBlockSize);
    ASSERT_NE(parameterAt(GetParam(), *instance, kSpreadIndex), nullptr);

    const float atZero = peakWithSpread(GetParam(), *instance, 0.0f);
    const float atOne = peakWithSpread(GetParam(), *instance, 1.0f);
    // Spread 1 weights W by 1.3 and the first order by 0.65: louder here.
    ASSERT_GT(atOne, 1.2f * atZero) << "the spread did not reach the plug-in";
    const float bound = std::max(atZero, atOne);
    for (float spread : { 1e30f, -1.0f, 2.0f, -1e30f }) {
        SCOPED_TRACE(spread);
        EXPECT_LE(peakWithSpread(GetParam(), *instance, spread), bound * 1.001f) << "bound " << bound;
    }
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Formats, HostileValues, testing::Values(Format::Vst3, Format::Lv2),
                         [](const testing::TestParamInfo<Format>& info) { return formatName(info.param); });

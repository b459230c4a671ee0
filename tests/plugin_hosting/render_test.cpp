// A block through the hosted bundle: an impulse on the first input comes
// out as finite ambiX, pointing where the host put source 1.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace HostingTest;

namespace {

struct Energies {
    double w = 0, y = 0, z = 0, x = 0, all = 0;
    double wy = 0; // correlation of W and Y: its sign tells left from right
    bool finite = true;
};

Energies renderImpulse(juce::AudioPluginInstance& instance)
{
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, kBlockSize);
    juce::MidiBuffer midi;
    Energies e;
    for (int block = 0; block < 8; ++block) {
        buffer.clear();
        if (block == 0)
            buffer.setSample(0, 0, 1.0f);
        instance.processBlock(buffer, midi);
        for (int c = 0; c < instance.getTotalNumOutputChannels(); ++c)
            for (int s = 0; s < kBlockSize; ++s) {
                const double v = buffer.getSample(c, s);
                e.finite = e.finite && std::isfinite(v);
                e.all += v * v;
            }
        for (int s = 0; s < kBlockSize; ++s) {
            const double w = buffer.getSample(0, s), y = buffer.getSample(1, s);
            const double z = buffer.getSample(2, s), x = buffer.getSample(3, s);
            e.w += w * w;
            e.y += y * y;
            e.z += z * z;
            e.x += x * x;
            e.wy += w * y;
        }
    }
    return e;
}

} // namespace

class Render : public testing::TestWithParam<Format> {};

TEST_P(Render, ImpulseComesOutAsAmbixFromTheHostsDirection)
{
    Host host;
    auto instance = host.load(GetParam());
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->getTotalNumOutputChannels(), 16);
    instance->prepareToPlay(kSampleRate, kBlockSize);

    // Source 1 to azimuth +90 degrees: the right (the layouts put R at +30).
    auto* azimuth = parameterAt(GetParam(), *instance, 0);
    ASSERT_NE(azimuth, nullptr);
    azimuth->setValue(0.75f);
    int blocks = 0;
    ASSERT_TRUE(renderUntil(*instance, [&] { return ++blocks > 20; }));

    const Energies e = renderImpulse(*instance);
    EXPECT_TRUE(e.finite);
    EXPECT_GT(e.w, 1e-6);
    // A plane wave from the side: all of the first order in Y, none in X or Z.
    EXPECT_GT(e.y, 100.0 * e.x);
    EXPECT_GT(e.y, 100.0 * e.z);
    // ambiX Y is positive on the left: from the right W and Y have opposite signs.
    EXPECT_LT(e.wy, 0.0);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Formats, Render, testing::Values(Format::Vst3, Format::Lv2),
                         [](const testing::TestParamInfo<Format>& info) { return formatName(info.param); });

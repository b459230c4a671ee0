// Helmix and Duolume from their built bundles: Duolume's head-locked stem
// reaches Mixlume's metering in the same process, and a second Helmix in
// an LV2 host is the placeholder, with the real plug-in's ports.
#include "HostedPlugin.h"

#include "mix-loudness/LoudnessMetering.h"

#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace HostingTest;

namespace {

bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numChannels)
{
    for (int c = 0; c < numChannels; ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c), sizeof(float) * size_t(a.getNumSamples())) != 0)
            return false;
    return true;
}

void fillNoise(juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));
}

// Mixlume's metering (the code its bundle runs), registered with the shell
// as Mixlume registers it, metering a silent third-order mix.
struct MixlumeMetering {
    ZEV::Audio::LoudnessMetering metering;
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       metering.reconfigure(std::move(data), { 16, 16, 16 });
                                   } };
};

} // namespace

// EBU Tech 3341, case 1: a 1 kHz sine at -23 dBFS in both channels reads
// -23 LUFS. As VST3: JUCE's LV2 host makes a new instance in prepareToPlay
// before it frees the old one, so a prepared LV2 Duolume alone is the
// placeholder (see the LV2 Helmix test below).
TEST(CompanionsVst3, DuolumesStemReadsMinus23LufsInMixlume)
{
    MixlumeMetering mixlume;
    Host host;
    auto stemTrack = host.load(duolume(), Format::Vst3);
    ASSERT_NE(stemTrack, nullptr);
    ASSERT_EQ(stemTrack->getTotalNumInputChannels(), 2);
    stemTrack->prepareToPlay(kSampleRate, kBlockSize);
    ASSERT_TRUE(mixlume.metering.hasMeter());

    juce::AudioBuffer<float> stem(2, kBlockSize);
    juce::MidiBuffer midi;
    std::vector<float> silence(size_t(16) * kBlockSize, 0.0f);
    std::vector<const float*> mix;
    for (int c = 0; c < 16; ++c)
        mix.push_back(silence.data() + size_t(c) * kBlockSize);
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    long frame = 0;
    for (int block = 0; block < int(20 * kSampleRate / kBlockSize); ++block) {
        for (int i = 0; i < kBlockSize; ++i, ++frame) {
            const float s = float(amplitude * std::sin(2.0 * 3.14159265358979323846 * 1000.0 * double(frame) / kSampleRate));
            stem.setSample(0, i, s);
            stem.setSample(1, i, s);
        }
        juce::AudioBuffer<float> copy(stem);
        stemTrack->processBlock(stem, midi);
        ASSERT_TRUE(sameSamples(stem, copy, 2)) << "the stem passes unchanged";
        mixlume.metering.process(mix.data(), 16, kBlockSize, false);
    }
    EXPECT_NEAR(mixlume.metering.getIntegratedLoudness(), -23.0, 0.1);
    EXPECT_NEAR(mixlume.metering.getMomentaryLoudness(), -23.0, 0.1);
    stemTrack->releaseResources();
}

// Two LV2 Helmix inserts: one decodes, the other is the placeholder with
// the real plug-in's 16 + 16 ports, passing audio. (JUCE's LV2 host makes a
// new instance in prepareToPlay before freeing the old one, so which insert
// ends up real depends on the order of the calls: here the second.)
TEST(CompanionsLv2, TwoHelmixInsertsAreOneRealAndOnePlaceholder)
{
    Host host;
    auto first = host.load(helmix(), Format::Lv2);
    auto second = host.load(helmix(), Format::Lv2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (auto* instance : { first.get(), second.get() }) {
        EXPECT_EQ(instance->getTotalNumInputChannels(), 16);
        EXPECT_EQ(instance->getTotalNumOutputChannels(), 16);
        instance->prepareToPlay(kSampleRate, kBlockSize);
    }
    juce::Random random(11);
    juce::AudioBuffer<float> buffer(16, kBlockSize);
    juce::MidiBuffer midi;
    int passed[2] = { 0, 0 };
    int decoded[2] = { 0, 0 };
    for (int block = 0; block < 8; ++block) {
        int which = 0;
        for (auto* instance : { first.get(), second.get() }) {
            fillNoise(buffer, random);
            juce::AudioBuffer<float> copy(buffer);
            instance->processBlock(buffer, midi);
            if (sameSamples(buffer, copy, 16))
                ++passed[which];
            else if (buffer.getRMSLevel(5, 0, kBlockSize) == 0.0f && buffer.getRMSLevel(0, 0, kBlockSize) > 0.0f)
                ++decoded[which]; // binaural on the first two channels, the rest cleared
            ++which;
        }
        pumpMessages(2);
    }
    EXPECT_EQ(passed[0] + passed[1], 8) << "one passes every block";
    EXPECT_EQ(decoded[0] + decoded[1], 8) << "the other decodes every block";
    EXPECT_TRUE((passed[0] == 8 && decoded[1] == 8) || (passed[1] == 8 && decoded[0] == 8));
    second.reset();
    first.reset();
    pumpMessages(20);
}

TEST(CompanionsVst3, HelmixAndDuolumeLoadAndRun)
{
    Host host;
    auto helmixInstance = host.load(helmix(), Format::Vst3);
    auto duolumeInstance = host.load(duolume(), Format::Vst3);
    ASSERT_NE(helmixInstance, nullptr);
    ASSERT_NE(duolumeInstance, nullptr);
    EXPECT_EQ(pluginParameters(*helmixInstance).size(), 9u);
    EXPECT_EQ(pluginParameters(*duolumeInstance).size(), 0u);
    int blocks = 0;
    helmixInstance->prepareToPlay(kSampleRate, kBlockSize);
    EXPECT_TRUE(renderUntil(*helmixInstance, [&] { return ++blocks > 20; }));
    blocks = 0;
    duolumeInstance->prepareToPlay(kSampleRate, kBlockSize);
    EXPECT_TRUE(renderUntil(*duolumeInstance, [&] { return ++blocks > 20; }));
}

// Helmix and Duolume from their built bundles: Duolume's head-locked stem
// reaches Mixlume's metering in the same process, a lone LV2 Helmix or
// Duolume stays the real plug-in through JUCE's LV2 host's preparations
// (each builds a new instance before freeing the old one), and a second
// Helmix in an LV2 host is the placeholder, with the real plug-in's ports.
#include "HostedPlugin.h"
#include "MixlumeStem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace HostingTest;

namespace {

// The tag of the plug-in's own state element. JUCE's LV2 host saves LV2
// state, whose "StateString" property holds the chunk in JUCE's base-64 form.
juce::String lv2StateTag(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation(saved);
    const juce::String turtle = saved.toString();
    const int property = turtle.indexOf("StateString>");
    const int open = property < 0 ? -1 : turtle.indexOfChar(property, '"');
    const int close = open < 0 ? -1 : turtle.indexOfChar(open + 1, '"');
    juce::MemoryBlock chunk;
    if (close < 0 || !chunk.fromBase64Encoding(turtle.substring(open + 1, close)))
        return "(no state string in " + turtle + ")";
    const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
    return xml != nullptr ? xml->getTagName() : juce::String("(no element)");
}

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

} // namespace

// EBU Tech 3341, case 1: a 1 kHz sine at -23 dBFS in both channels reads
// -23 LUFS.
TEST(CompanionsVst3, DuolumesStemReadsMinus23LufsInMixlume)
{
    MixlumeStemMeter mixlume;
    Host host;
    auto stemTrack = host.load(duolume(), Format::Vst3);
    ASSERT_NE(stemTrack, nullptr);
    ASSERT_EQ(stemTrack->getTotalNumInputChannels(), 2);
    stemTrack->prepareToPlay(kSampleRate, kBlockSize);
    ASSERT_TRUE(mixlume.metering.hasMeter());

    ASSERT_TRUE(passToneThroughDuolume(*stemTrack, mixlume, int(20 * kSampleRate / kBlockSize)))
        << "the stem passes unchanged";
    EXPECT_NEAR(mixlume.metering.getIntegratedLoudness(), -23.0, 0.1);
    EXPECT_NEAR(mixlume.metering.getMomentaryLoudness(), -23.0, 0.1);
    stemTrack->releaseResources();
}

// A lone LV2 Helmix, prepared again and again by JUCE's LV2 host (which
// replaces the instance each time), keeps its state and decodes every block.
TEST(CompanionsLv2, LoneHelmixStaysRealThroughPreparations)
{
    Host host;
    auto instance = host.load(helmix(), Format::Lv2);
    ASSERT_NE(instance, nullptr);
    juce::Random random(5);
    juce::AudioBuffer<float> buffer(16, kBlockSize);
    juce::MidiBuffer midi;
    for (int preparation = 0; preparation < 4; ++preparation) {
        instance->prepareToPlay(preparation % 2 ? 44100.0 : kSampleRate, kBlockSize);
        EXPECT_EQ(lv2StateTag(*instance), "ZEV_TALVERIN_CONTROL") << "preparation " << preparation;
        for (int block = 0; block < 4; ++block) {
            fillNoise(buffer, random);
            instance->processBlock(buffer, midi);
            EXPECT_EQ(buffer.getRMSLevel(5, 0, kBlockSize), 0.0f) << "preparation " << preparation;
            EXPECT_GT(buffer.getRMSLevel(0, 0, kBlockSize), 0.0f) << "binaural, preparation " << preparation;
        }
        pumpMessages(2);
    }
    instance.reset();
    pumpMessages(20);
}

// A lone LV2 Duolume, prepared again and again, keeps its state and hands
// its stem to Mixlume's metering after the last preparation.
TEST(CompanionsLv2, LoneDuolumeStaysRealThroughPreparations)
{
    MixlumeStemMeter mixlume;
    Host host;
    auto instance = host.load(duolume(), Format::Lv2);
    ASSERT_NE(instance, nullptr);
    for (int preparation = 0; preparation < 4; ++preparation) {
        instance->prepareToPlay(kSampleRate, kBlockSize);
        EXPECT_EQ(lv2StateTag(*instance), "ZEV_STEREO_LOUDNESS") << "preparation " << preparation;
    }
    ASSERT_TRUE(mixlume.metering.hasMeter());
    juce::AudioBuffer<float> stem(2, kBlockSize);
    juce::MidiBuffer midi;
    juce::Random random(7);
    for (int block = 0; block < int(kSampleRate / kBlockSize); ++block) {
        fillNoise(stem, random);
        instance->processBlock(stem, midi);
        mixlume.meterBlock();
    }
    EXPECT_GT(mixlume.metering.getMomentaryLoudness(), -40.0) << "the stem reached the metering";
    instance.reset();
    pumpMessages(20);
}

// Two LV2 Helmix inserts: one decodes, the other is the placeholder with
// the real plug-in's 16 + 16 ports, passing audio; preparing them again
// (JUCE's LV2 host replaces each instance then) changes neither.
TEST(CompanionsLv2, TwoHelmixInsertsAreOneRealAndOnePlaceholder)
{
    Host host;
    auto first = host.load(helmix(), Format::Lv2);
    auto second = host.load(helmix(), Format::Lv2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (int preparation = 0; preparation < 3; ++preparation)
        for (auto* instance : { first.get(), second.get() }) {
            EXPECT_EQ(instance->getTotalNumInputChannels(), 16);
            EXPECT_EQ(instance->getTotalNumOutputChannels(), 16);
            instance->prepareToPlay(kSampleRate, kBlockSize);
        }
    EXPECT_EQ(lv2StateTag(*first), "ZEV_TALVERIN_CONTROL");
    EXPECT_EQ(lv2StateTag(*second), "ZEV_Noop");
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
    EXPECT_EQ(decoded[0], 8) << "the first insert is the real one";
    EXPECT_EQ(passed[1], 8) << "the second is the placeholder";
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

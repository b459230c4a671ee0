// Mixlume's saved state, its one host parameter and its fixed answers.
#include "MixlumeRig.h"
#include "framework/base/FourCharCode.h"

#include <gtest/gtest.h>

namespace {

using namespace MixlumeTest;

// Checks what a host sees of the processor: its saved chunk, what a restore changes, its single
// parameter, its fixed answers and its bus layouts. chunkOf and savedXml convert between XML and
// the host's binary chunk with JUCE's own helpers, so the tests compare attributes, not bytes. The
// saved attribute is normalised over -80 to -10 LUFS, while the tests set and read the parameter
// in LUFS. Each test builds its own processor, so no value carries over.
juce::MemoryBlock chunkOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(xml, chunk);
    return chunk;
}

// Null when the chunk decodes to no XML, so a caller must test the pointer before reading
// attributes.
std::unique_ptr<juce::XmlElement> savedXml(MixLoudness& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
}

TEST(MixlumeState, DefaultSavesTheNormalisedTargetLevel)
{
    MixLoudness processor;
    const auto xml = savedXml(processor);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "ZEV_MIX_LOUDNESS");
    EXPECT_EQ(xml->getNumAttributes(), 1);
    // -18 lies 62 above the floor of a range 70 wide, so 62 / 70 is stored, not -18. A changed
    // range would change what existing chunks mean.
    EXPECT_NEAR(xml->getDoubleAttribute("MomentaryLoudness"), (-18.0 + 80.0) / 70.0, 1e-6);
    EXPECT_NEAR(xml->getDoubleAttribute("MomentaryLoudness"), 0.8857, 1e-4);
}

TEST(MixlumeState, RestoresIntoASecondInstance)
{
    MixLoudness first;
    // -30 differs from the default, so a restore that did nothing would leave the second instance
    // at -18 and fail.
    first.momentaryParameter->setDenormalisedValue(-30.0f, false);
    juce::MemoryBlock chunk;
    first.getStateInformation(chunk);
    MixLoudness second;
    second.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    EXPECT_NEAR(second.momentaryParameter->getDenormalisedValue(), -30.0, 1e-4);
}

TEST(MixlumeState, WhatARestoreChanges)
{
    struct Case {
        std::string what;
        juce::MemoryBlock chunk;
        double expected;
    };
    juce::XmlElement missing("ZEV_MIX_LOUDNESS");
    juce::XmlElement foreign("ZEV_CONVERTER");
    // Taken as a level, 0.1 would mean 0.1 * 70 - 80 = -73, so a restore that ignored the tag
    // would miss the expected -30.
    foreign.setAttribute("MomentaryLoudness", 0.1);
    juce::XmlElement notFinite("ZEV_MIX_LOUDNESS");
    notFinite.setAttribute("MomentaryLoudness", "nan");
    const char notXml[] = "not a saved state";
    const std::vector<Case> cases = {
        { "element without the attribute restores the default", chunkOf(missing), -18.0 },
        { "another plug-in's chunk changes nothing", chunkOf(foreign), -30.0 },
        { "a chunk that holds no XML changes nothing", juce::MemoryBlock(notXml, sizeof(notXml)), -30.0 },
        { "an empty chunk changes nothing", juce::MemoryBlock(), -30.0 },
    };
    // Starting at -30 separates the outcomes: a restore that applies the default ends at -18, an
    // ignored one stays at -30.
    for (const auto& c : cases) {
        MixLoudness processor;
        processor.momentaryParameter->setDenormalisedValue(-30.0f, false);
        processor.setStateInformation(c.chunk.getData(), static_cast<int>(c.chunk.getSize()));
        EXPECT_NEAR(processor.momentaryParameter->getDenormalisedValue(), c.expected, 1e-4) << c.what;
    }
}

TEST(MixlumeParameter, TargetLevelIsTheOnlyHostParameter)
{
    MixLoudness processor;
    ASSERT_EQ(processor.getParameters().size(), 1);
    auto* parameter = processor.getParameters()[0];
    EXPECT_EQ(parameter, processor.momentaryParameter);
    EXPECT_EQ(parameter->getName(100), "Momentary Loudness");
    EXPECT_EQ(parameter->getLabel(), "LUFS");
    EXPECT_FALSE(parameter->isAutomatable());
    EXPECT_NEAR(parameter->getDefaultValue(), 62.0 / 70.0, 1e-6);
    EXPECT_EQ(parameter->getText(parameter->getDefaultValue(), 100), "-18.0");
    EXPECT_EQ(parameter->getText(0.0f, 100), "-80.0");
    EXPECT_EQ(parameter->getText(1.0f, 100), "-10.0");
}

TEST(MixlumeAnswers, FixedAnswersAndAaxIds)
{
    MixLoudness processor;
    EXPECT_EQ(processor.getName(), "Mixlume");
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    // Both calls must be accepted without effect, even for an index outside the single program.
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "Other");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor.hasEditor());

    // Second order in and out has ids of its own, one for each value of the AudioSuite flag. For
    // the other pairs, the call qualified with the base class skips the override and so yields the
    // value to compare with.
    const auto amb2 = juce::AudioChannelSet::ambisonic(2);
    const auto amb3 = juce::AudioChannelSet::ambisonic(3);
    EXPECT_EQ(processor.getAAXPluginIDForMainBusConfig(amb2, amb2, false), ZEV::fourCharCode("jcaa"));
    EXPECT_EQ(processor.getAAXPluginIDForMainBusConfig(amb2, amb2, true), ZEV::fourCharCode("jyaa"));
    // The first letter fills the highest byte: 106 * 2^24 + 99 * 2^16 + 97 * 2^8 + 97. The
    // literals catch a change in fourCharCode itself, which the two checks above would not notice.
    EXPECT_EQ(ZEV::fourCharCode("jcaa"), 1784897889);
    EXPECT_EQ(ZEV::fourCharCode("jyaa"), 1786339681);
    // Every other pair gets the framework's default id.
    for (const auto& pair : { std::make_pair(amb3, amb3), std::make_pair(amb2, amb3) })
        for (bool audioSuite : { false, true })
            EXPECT_EQ(processor.getAAXPluginIDForMainBusConfig(pair.first, pair.second, audioSuite),
                      processor.juce::AudioProcessor::getAAXPluginIDForMainBusConfig(pair.first, pair.second, audioSuite));
}

TEST(MixlumeBuses, ThirdOrderByDefaultAndTheAmbisonicLayoutsOnly)
{
    MixLoudness processor;
    EXPECT_EQ(processor.getChannelLayoutOfBus(true, 0), juce::AudioChannelSet::ambisonic(3));
    EXPECT_EQ(processor.getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::ambisonic(3));
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_TRUE(setChannels(processor, juce::AudioChannelSet::ambisonic(2)));
    EXPECT_FALSE(setChannels(processor, juce::AudioChannelSet::stereo()));

    // The constructor picks up this static setting, so it must be set before aax is built and put
    // back right after, or later processors would count as AAX too.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AAX);
    MixLoudness aax;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    // Nine channels in and sixteen out, so a rule that wants equal counts refuses it.
    juce::AudioProcessor::BusesLayout secondToThird;
    secondToThird.inputBuses.add(juce::AudioChannelSet::ambisonic(2));
    secondToThird.outputBuses.add(juce::AudioChannelSet::ambisonic(3));
    EXPECT_TRUE(aax.checkBusesLayoutSupported(secondToThird));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(secondToThird)) << "other wrappers only count channels";
}

} // namespace

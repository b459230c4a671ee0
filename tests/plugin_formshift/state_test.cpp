// Formshift's saved state: the element, a round trip into a second
// instance, and states that must change nothing.
#include "FormshiftRig.h"

#include <gtest/gtest.h>

namespace {

using namespace FormshiftTest;

TEST(FormshiftState, ElementHoldsParametersAndFormats)
{
    ZEVConverter processor;
    processor.getAudioParameter(ZEVConverter::Parameter::Pitch)->setValueNotifyingHost(0.25f);
    processor.setInputFormat(ZEV::InputFormat::AmbiX3rd);
    processor.setSpeakerOutput(ZEV::OutputType::EightChannel);
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), int(block.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("ZEV_CONVERTER"));
    // The element stores normalised values: 0.25 is a pitch of -90 degrees, and the untouched yaw
    // and roll sit at 0.5, which is 0 degrees. The fallback of -1 lies outside the range, so a
    // missing attribute fails the check, even for Gain, whose stored value is 0.
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("YawRotation", -1), 0.5);
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("PitchRotation", -1), 0.25);
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("RollRotation", -1), 0.5);
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("Gain", -1), 0.0);
    EXPECT_EQ(xml->getIntAttribute("SPEAKER_LAYOUT"), 5);
    EXPECT_EQ(xml->getIntAttribute("INPUT_FORMAT"), 3);
}

TEST(FormshiftState, RoundTripIntoASecondInstance)
{
    // The block outlives the first processor, which is gone before the second is made, so the
    // values can pass between them by the saved bytes alone.
    juce::MemoryBlock block;
    {
        ZEVConverter first;
        first.getAudioParameter(ZEVConverter::Parameter::Yaw)->setValueNotifyingHost(0.625f);
        first.getAudioParameter(ZEVConverter::Parameter::Gain)->setValueNotifyingHost(0.5f);
        first.setInputFormat(ZEV::InputFormat::EightChannel);
        first.setSpeakerOutput(ZEV::OutputType::AmbiX1st);
        first.getStateInformation(block);
    }
    ZEVConverter second;
    // The page joins before the state is restored, so the restored values have to reach a page
    // that is already open.
    auto page = joinPage(second);
    ASSERT_NE(page, nullptr);
    second.setStateInformation(block.getData(), int(block.getSize()));
    // Yaw comes back as 0.625 * 360 - 180 = 45 degrees and Gain as 0.5 * 4 = 2.
    EXPECT_DOUBLE_EQ(second.getAudioParameter(ZEVConverter::Parameter::Yaw)->getDenormalisedValue(), 45.0);
    EXPECT_DOUBLE_EQ(second.getAudioParameter(ZEVConverter::Parameter::Gain)->getDenormalisedValue(), 2.0);
    EXPECT_EQ(second.getInputFormat(), 1);
    EXPECT_EQ(second.getOutputType(), 2);
    // The page is told menu indexes, which differ from the stored types: input type 1 is index 2,
    // and output type 2 is index 1.
    EXPECT_TRUE(pageSaw(*page, ZEVConverter::kInputKey, 2));
    EXPECT_TRUE(pageSaw(*page, ZEVConverter::kOutputKey, 1));
    EXPECT_TRUE(pageSaw(*page, 5, 45.0)) << "the restored yaw reaches the page";
}

TEST(FormshiftState, ForeignOrBrokenStatesChangeNothing)
{
    ZEVConverter processor;
    // The output is moved off its default first, so a state that reset the processor would show as
    // well as one that was applied.
    processor.setSpeakerOutput(ZEV::OutputType::AmbiX2nd);
    juce::MemoryBlock foreign;
    // The attributes are ones the converter also uses, so the tag name has to be what turns this
    // state away. If it were applied, the output type would be 2 and the yaw 180 degrees.
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML("<ZEV_MIX_LOUDNESS SPEAKER_LAYOUT=\"2\" YawRotation=\"1\"/>"),
                                          foreign);
    processor.setStateInformation(foreign.getData(), int(foreign.getSize()));
    const char garbage[] = "not a state at all";
    processor.setStateInformation(garbage, int(sizeof(garbage)));
    processor.setStateInformation(nullptr, 0);
    EXPECT_EQ(processor.getOutputType(), 6);
    EXPECT_EQ(processor.getInputFormat(), 2);
    EXPECT_EQ(processor.getAudioParameter(ZEVConverter::Parameter::Yaw)->getDenormalisedValue(), 0.0);
}

} // namespace

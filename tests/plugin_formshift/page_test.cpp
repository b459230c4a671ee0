// The page's format keys (10 input, 9 output) seen from a joined UI client
// of the processor's instance, as the web page is: what preparation and a
// restored state announce, what page values select, and the relay's echo.
#include "FormshiftRig.h"

#include <gtest/gtest.h>

namespace {

using namespace FormshiftTest;
using ZEV::AmbisonicsFormat;

constexpr unsigned short kIn = ZEVConverter::kInputKey;
constexpr unsigned short kOut = ZEVConverter::kOutputKey;

TEST(FormshiftPage, EightChannelHostPreparesEightChannelInputAndSecondOrderOutput)
{
    ZEVConverter processor;
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(setChannels(processor, 8, 8));
    processor.prepareToPlay(kRate, kFrames);
    EXPECT_EQ(processor.getInputFormat(), 1);
    EXPECT_EQ(processor.getOutputType(), 6);
    EXPECT_EQ(processor.getConversion().getBuiltWorkingFormat(), AmbisonicsFormat::AmbiX2nd);
    EXPECT_TRUE(pageSaw(*page, kIn, 2));
    EXPECT_TRUE(pageSaw(*page, kOut, 2));
    // The announcements come back through the relay and select themselves.
    // Fixed time: the echoes must NOT change the choice.
    juce::Thread::sleep(100);
    EXPECT_EQ(processor.getInputFormat(), 1);
    EXPECT_EQ(processor.getOutputType(), 6);
}

TEST(FormshiftPage, ThirdOrderChoiceOnANineChannelBufferFallsBackAndKeepsIt)
{
    ZEVConverter processor;
    ASSERT_TRUE(setChannels(processor, 9, 9));
    processor.prepareToPlay(kRate, kFrames);
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->send(kOut, 3), ZEV::UI::Status::Success);
    ASSERT_TRUE(waitFor([&] { return processor.getOutputType() == 7; }));
    juce::AudioBuffer<float> buffer(9, kFrames);
    juce::MidiBuffer midi;
    fillNoise(buffer, 1);
    processor.processBlock(buffer, midi);
    EXPECT_EQ(processor.getOutputType(), 6);
    processor.processBlock(buffer, midi);
    EXPECT_EQ(processor.getOutputType(), 6);
}

TEST(FormshiftPage, PageValuesSelectFormats)
{
    ZEVConverter processor;
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    struct Case {
        unsigned short key;
        double value;
        int input, output;
    };
    // Each row follows the one before it.
    const Case cases[] = {
        { kIn, 1, 3, 1 }, { kIn, 2, 1, 1 }, { kIn, 0, 2, 1 }, { kIn, 7, 2, 1 }, // 7 on key 10 is ignored
        { kIn, -1, 2, 1 }, { kIn, 1.9, 3, 1 }, { kOut, 1, 3, 2 }, { kOut, 2, 3, 6 }, { kOut, 3, 3, 7 },
        { kOut, 4, 3, 5 }, { kOut, 7, 3, 1 }, // 7 on key 9 is binaural
        { kOut, 3, 3, 7 }, { kOut, -2, 3, 1 },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(page->send(c.key, c.value), ZEV::UI::Status::Success);
        // A marker the page sends after the row: once it has arrived, so has the row.
        ASSERT_EQ(page->send(5, c.value + 1), ZEV::UI::Status::Success);
        auto* yaw = processor.getAudioParameter(ZEVConverter::Parameter::Yaw);
        ASSERT_TRUE(waitFor([&] { return std::abs(yaw->getDenormalisedValue() - (c.value + 1)) < 1e-4; })) << c.key << " " << c.value;
        EXPECT_EQ(processor.getInputFormat(), c.input) << c.key << " " << c.value;
        EXPECT_EQ(processor.getOutputType(), c.output) << c.key << " " << c.value;
    }
}

TEST(FormshiftPage, NativeEditorChoicesAreAnnounced)
{
    ZEVConverter processor;
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    processor.setInputFormat(ZEV::InputFormat::EightChannel);
    processor.setSpeakerOutput(ZEV::OutputType::AmbiX1st);
    EXPECT_TRUE(pageSaw(*page, kIn, 2));
    EXPECT_TRUE(pageSaw(*page, kOut, 1));
    EXPECT_EQ(processor.getInputFormat(), 1);
    EXPECT_EQ(processor.getOutputType(), 2);
}

juce::MemoryBlock stateXml(const juce::String& attributes)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML("<ZEV_CONVERTER " + attributes + "/>");
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

TEST(FormshiftPage, StateWithoutSpeakerLayoutRestoresTheEightChannelOutput)
{
    ZEVConverter processor;
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    const auto state = stateXml("INPUT_FORMAT=\"3\"");
    processor.setStateInformation(state.getData(), int(state.getSize()));
    EXPECT_TRUE(pageSaw(*page, kOut, 4));
    EXPECT_TRUE(pageSaw(*page, kIn, 1));
    // Fixed time: the relay's echoes must NOT change the restored choice.
    juce::Thread::sleep(100);
    EXPECT_EQ(processor.getOutputType(), 5);
    EXPECT_EQ(processor.getInputFormat(), 3);
}

// Output type 3 has no page index: announced as 0, the relay brings back binaural.
TEST(FormshiftPage, RestoredSpeakerTypeComesBackAsBinauralThroughTheRelay)
{
    ZEVConverter processor;
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    const auto state = stateXml("SPEAKER_LAYOUT=\"3\" INPUT_FORMAT=\"2\"");
    processor.setStateInformation(state.getData(), int(state.getSize()));
    EXPECT_TRUE(pageSaw(*page, kOut, 0));
    EXPECT_TRUE(waitFor([&] { return processor.getOutputType() == 1; }));
}

} // namespace

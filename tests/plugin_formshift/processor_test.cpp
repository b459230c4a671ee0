// Formshift's processor in process with the real shell: its host parameters,
// buses and AAX answers, preparation from the host's layout, audio through
// processBlock, and allocation.
#include "FormshiftRig.h"
#include "support/AllocationCounter.h"

#include "converter/FieldRotation.h"
#include "framework/base/FourCharCode.h"

#include <gtest/gtest.h>

namespace {

using namespace FormshiftTest;
using ZEV::AmbisonicsFormat;

// JUCE's processor constructor copies whichever wrapper type was set last, so the type must be in
// place before make_unique runs. Setting it back to undefined keeps processors constructed
// directly afterwards from passing as AAX.
std::unique_ptr<ZEVConverter> makeProcessor(juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
    auto processor = std::make_unique<ZEVConverter>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

TEST(FormshiftProcessor, HostParametersInOrder)
{
    ZEVConverter processor;
    EXPECT_EQ(processor.getName(), "Formshift");
    const juce::String degrees = juce::String::fromUTF8("\xc2\xb0");
    struct Expected {
        const char* name;
        juce::String unit;
        float minimum, maximum;
    };
    // A range of -180 to 180 puts 0 degrees at normalised 0.5, while Gain, from 0 to 4, has its 0
    // at normalised 0. The rows must stand in the order of the Parameter enum, because the loop
    // uses one index for both.
    const Expected expected[] = { { "Yaw Rotation", degrees, -180, 180 }, { "Pitch Rotation", degrees, -180, 180 },
                                  { "Roll Rotation", degrees, -180, 180 }, { "Gain", "dB", 0, 4 } };
    const auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* parameter = dynamic_cast<ZEV::AudioParameter*>(parameters[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter, processor.getAudioParameter(ZEVConverter::Parameter(i)));
        EXPECT_EQ(parameter->getName(100), expected[i].name);
        EXPECT_EQ(parameter->getLabel(), expected[i].unit);
        EXPECT_EQ(parameter->paramID, "p" + juce::String(i));
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_EQ(parameter->getSettings().minValue, expected[i].minimum);
        EXPECT_EQ(parameter->getSettings().maxValue, expected[i].maximum);
        EXPECT_EQ(parameter->getSettings().defaultValue, 0.0);
        // Indexes 0 to 2 are the rotations, centred and shown with one decimal place; index 3 is
        // Gain, not centred and shown with two.
        EXPECT_EQ(parameter->getSettings().centred, i < 3);
        EXPECT_EQ(parameter->getSettings().numDecimalPlaces, i < 3 ? 1 : 2);
        EXPECT_EQ(parameter->getDenormalisedValue(), 0.0);
    }
    // Index 4 is one past Gain, and the lookup has to answer null for it instead of reading beyond
    // the last parameter.
    EXPECT_EQ(processor.getAudioParameter(ZEVConverter::Parameter(4)), nullptr);
    EXPECT_EQ(processor.getInputFormat(), 2);
    EXPECT_EQ(processor.getOutputType(), 1);
    EXPECT_TRUE(processor.hasEditor());
}

TEST(FormshiftProcessor, BusesAndTheLayoutsItAccepts)
{
    ZEVConverter processor;
    EXPECT_EQ(processor.getChannelCountOfBus(true, 0), 16);
    EXPECT_EQ(processor.getChannelCountOfBus(false, 0), 16);
    struct Case {
        int inputs, outputs;
        bool accepted;
    };
    // The two counts may differ: 8 in with 16 out passes, and so does 16 in with 2 out. The
    // refusals mark the lower limit of the input: 7 is one channel short of 8, and 4 stays refused
    // even with 16 out. One processor goes through all the rows, so a proposal meets whatever
    // layout the rows before it left.
    for (const auto& c : { Case { 9, 9, true }, Case { 16, 16, true }, Case { 8, 8, true }, Case { 8, 2, true },
                           Case { 9, 16, true }, Case { 16, 2, true }, Case { 8, 16, true }, Case { 7, 7, false },
                           Case { 4, 16, false } })
        EXPECT_EQ(setChannels(processor, c.inputs, c.outputs), c.accepted) << c.inputs << "/" << c.outputs;
}

TEST(FormshiftProcessor, AaxIdsOfTheMainBusPairs)
{
    auto processor = makeProcessor(juce::AudioProcessor::wrapperType_AAX);
    const auto sevenOne = juce::AudioChannelSet::create7point1();
    const auto second = juce::AudioChannelSet::ambisonic(2);
    const auto third = juce::AudioChannelSet::ambisonic(3);
    // The last argument asks for the AudioSuite variant, which needs an ID of its own: 7.1 into
    // second order gives jcaa without it and jyaa with it.
    EXPECT_EQ(processor->getAAXPluginIDForMainBusConfig(sevenOne, second, false), ZEV::fourCharCode("jcaa"));
    EXPECT_EQ(processor->getAAXPluginIDForMainBusConfig(sevenOne, second, true), ZEV::fourCharCode("jyaa"));
    EXPECT_EQ(processor->getAAXPluginIDForMainBusConfig(second, second, false), ZEV::fourCharCode("jcab"));
    EXPECT_EQ(processor->getAAXPluginIDForMainBusConfig(second, second, true), ZEV::fourCharCode("jyab"));
    // The qualified name calls JUCE's own implementation past the override. Third order in and out
    // has no special ID here, so the override must hand back exactly what the base class answers.
    EXPECT_EQ(processor->getAAXPluginIDForMainBusConfig(third, third, false),
              processor->juce::AudioProcessor::getAAXPluginIDForMainBusConfig(third, third, false));
}

// Under AAX the formats come from the bus sets, once per instance; the
// server's replay of stored values, which the format keys decline, cannot
// change them afterwards.
TEST(FormshiftProcessor, AaxPreparationTakesTheFormatsFromTheBusSetsOnce)
{
    const auto sevenOne = juce::AudioChannelSet::create7point1();
    const auto second = juce::AudioChannelSet::ambisonic(2);
    const auto third = juce::AudioChannelSet::ambisonic(3);
    struct Case {
        juce::AudioChannelSet input, output;
        int inputFormat, outputType;
        AmbisonicsFormat built;
    };
    // The working format follows the higher order of the two sides: second in with third out
    // builds AmbiX3rd, and so does third in with second out. The 7.1 input brings no order that
    // raises it, so with a second-order output it builds AmbiX2nd.
    const Case cases[] = {
        { second, second, 2, 6, AmbisonicsFormat::AmbiX2nd }, { second, third, 2, 7, AmbisonicsFormat::AmbiX3rd },
        { third, second, 3, 6, AmbisonicsFormat::AmbiX3rd }, { third, third, 3, 7, AmbisonicsFormat::AmbiX3rd },
        { sevenOne, second, 1, 6, AmbisonicsFormat::AmbiX2nd },
    };
    for (const auto& c : cases) {
        // The formats are chosen once per instance, so a processor shared between rows would keep
        // the first row's choice.
        auto processor = makeProcessor(juce::AudioProcessor::wrapperType_AAX);
        ASSERT_TRUE(setSets(*processor, c.input, c.output)) << c.input.getDescription();
        processor->prepareToPlay(kRate, kFrames);
        // The test does not count on the formats being in place when prepareToPlay returns, so it
        // polls until both match at the same look. The message prints the values last held if the
        // wait runs out.
        EXPECT_TRUE(waitFor([&] {
            return processor->getInputFormat() == c.inputFormat && processor->getOutputType() == c.outputType;
        })) << c.input.getDescription() << ": " << processor->getInputFormat() << " " << processor->getOutputType();
        EXPECT_EQ(processor->getConversion().getBuiltWorkingFormat(), c.built) << c.input.getDescription();
    }
    // A later layout change does not choose again under AAX.
    auto processor = makeProcessor(juce::AudioProcessor::wrapperType_AAX);
    ASSERT_TRUE(setSets(*processor, second, second));
    processor->prepareToPlay(kRate, kFrames);
    // The first choice has to settle before the layout changes; otherwise the checks below could
    // not tell a kept choice from one that was still on its way.
    ASSERT_TRUE(waitFor([&] { return processor->getInputFormat() == 2 && processor->getOutputType() == 6; }));
    ASSERT_TRUE(setSets(*processor, third, third));
    processor->prepareToPlay(kRate, kFrames);
    // Fixed time: the choice must NOT change.
    juce::Thread::sleep(50);
    EXPECT_EQ(processor->getInputFormat(), 2);
    EXPECT_EQ(processor->getOutputType(), 6);
    EXPECT_EQ(processor->getConversion().getBuiltWorkingFormat(), AmbisonicsFormat::AmbiX2nd);
}

TEST(FormshiftProcessor, BlocksPassThroughUntilPrepared)
{
    ZEVConverter processor;
    juce::AudioBuffer<float> buffer(16, kFrames);
    fillNoise(buffer, 3);
    // processBlock writes into the buffer it is given, so the comparison needs its own copy of the
    // input, and it is exact, sample by sample.
    const juce::AudioBuffer<float> before(buffer);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int c = 0; c < 16; ++c)
        for (int i = 0; i < kFrames; ++i)
            ASSERT_EQ(buffer.getSample(c, i), before.getSample(c, i));
}

// Third-order in and out, yaw +90 from the host: a front source comes out
// on the right (ambiX azimuth -90), in closed form.
TEST(FormshiftProcessor, YawTurnsAFrontSourceToTheRight)
{
    ZEVConverter processor;
    processor.prepareToPlay(kRate, kFrames);
    // The processor starts with output type 1 and 16 output channels; type 7 shows that
    // preparation has taken the third-order format from those buses. Audio sent earlier could
    // still be rendered for another output.
    ASSERT_TRUE(waitFor([&] { return processor.getOutputType() == 7; }));
    // The host's value is normalised: 0.75 * 360 - 180 = 90.
    processor.getAudioParameter(ZEVConverter::Parameter::Yaw)->setValueNotifyingHost(0.75f); // +90 degrees
    // W, Y, Z, X of a front source and of one on the right.
    const float front[4] = { 1, 0, 0, 1 };
    // A turn about the vertical axis leaves W and Z alone. At azimuth -90, Y is sin(-90) = -1 and
    // X is cos(-90) = 0.
    const float right[4] = { 1, -1, 0, 0 };
    juce::AudioBuffer<float> buffer(16, kFrames);
    juce::MidiBuffer midi;
    // The input is written afresh for each pass because processBlock overwrites it. Just the third
    // block's output is checked, so whatever happens in the first two while the new yaw takes hold
    // is not measured.
    for (int k = 0; k < 3; ++k) {
        buffer.clear();
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < kFrames; ++i)
                buffer.setSample(c, i, 0.5f * front[c]);
        processor.processBlock(buffer, midi);
    }
    // With the input scaled by 0.5 the expected values are 0.5, -0.5, 0 and 0. Sample 300 has to
    // lie inside the block, so kFrames must stay above 300.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(buffer.getSample(c, 300), 0.5f * right[c], 1e-5f) << c;
}

TEST(FormshiftProcessor, ProcessBlockAllocatesNothingAcrossPageFormatChanges)
{
    ZEVConverter processor;
    processor.prepareToPlay(kRate, kFrames);
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    juce::AudioBuffer<float> buffer(16, kFrames);
    juce::MidiBuffer midi;
    // This block runs before counting starts, so work done once on the first call is left out of
    // the total.
    processor.processBlock(buffer, midi);
    long allocations = 0;
    for (int input : { 1, 2, 0 })
        for (int output : { 0, 1, 2, 3, 4 }) {
            ASSERT_EQ(page->send(ZEVConverter::kInputKey, input), ZEV::UI::Status::Success);
            ASSERT_EQ(page->send(ZEVConverter::kOutputKey, output), ZEV::UI::Status::Success);
            // The page sends a menu index, not an output type, so the index is converted before it
            // can be compared with what the processor reports. The wait watches the output because
            // it is sent after the input.
            const int expectedOutput = ZEV::Formats::outputFromUiIndex(output);
            ASSERT_TRUE(waitFor([&] { return processor.getOutputType() == expectedOutput; }));
            fillNoise(buffer, unsigned(input * 10 + output));
            // Counting starts after the sends, the wait and the noise, whose own allocations would
            // otherwise be added to those of processBlock. Two blocks are counted, the first one
            // after the change and the one following it.
            const ZEVTest::AllocationScope scope;
            processor.processBlock(buffer, midi);
            processor.processBlock(buffer, midi);
            allocations += scope.count();
        }
    EXPECT_EQ(allocations, 0);
}

} // namespace

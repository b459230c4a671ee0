// The host's chunk: a project restored into a fresh instance sounds and
// looks the same; values are there as soon as the host has handed them
// over; sizes and rotations the views cannot use are refused.
#include "TestHost.h"

#include <cmath>
#include <limits>

using ZEV::Audio::Source;
using ZEV::Audio::ZEVSpatialiser;

namespace {

// setStateInformation expects JUCE's binary wrapping of the XML, not bare text, so hand-made
// elements have to go through this.
juce::MemoryBlock chunkOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

void restore(ZEVSpatialiser& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

} // namespace

TEST(SavedState, RestoresIntoAFreshInstanceAtOnce)
{
    juce::MemoryBlock saved;
    std::vector<float> values;
    {
        // The inner scope destroys this instance before the second one is made, so the values can
        // reach it only through the saved block.
        ZEVSpatialiser original;
        // Let the server's answer to the state request settle first: it
        // carries the instance's values and is applied on the message thread.
        ASSERT_TRUE(ZEVTest::waitFor([&] { return !original.replayPending(); }))
            << "the server's replay of the stored values did not end";
        ZEVTest::drainMessageThread();
        auto& params = original.getParameters();
        // The step of 0.37 wrapped at 1 gives neighbours clearly different values: 0.37, 0.74,
        // 0.11 and so on. A restore that shifts parameters by one place would be noticed.
        for (int index = 0; index < params.size(); ++index)
            params[index]->setValue(std::fmod(0.37f * static_cast<float>(index + 1), 1.0f));
        original.mapSize.store(42.0f);
        original.setInputType(ZEV::BFormatAmbiX2nd);
        original.panner3dRotationDeg.store(180);
        original.equirectGridVisible.store(false);
        original.panner3dVisible.store(true);
        original.getStateInformation(saved);
        // The values are read back after setting, so the expectation is what each parameter made
        // of the raw number, not the raw number itself.
        for (auto* parameter : params)
            values.push_back(parameter->getValue());
    }
    ZEVSpatialiser restored;
    restore(restored, saved);
    // No message-thread round trip: a host reads values straight after.
    auto& params = restored.getParameters();
    for (int index = 0; index < params.size(); ++index) {
        if (params[index]->getName(100) == "unused")
            continue; // the three placeholders share one attribute
        EXPECT_FLOAT_EQ(params[index]->getValue(), values[static_cast<size_t>(index)]) << "host index " << index;
    }
    EXPECT_FLOAT_EQ(restored.mapSize.load(), 42.0f);
    EXPECT_EQ(restored.getInputType(), ZEV::BFormatAmbiX2nd);
    EXPECT_EQ(restored.panner3dRotationDeg.load(), 180);
    EXPECT_FALSE(restored.equirectGridVisible.load());
    // This one was not set above, so it shows that a flag left at its default also comes back as
    // true.
    EXPECT_TRUE(restored.panner2dGridVisible.load());
    EXPECT_TRUE(restored.panner3dVisible.load());
}

TEST(SavedState, AzimuthAttributeAndEmptyElement)
{
    ZEVSpatialiser processor;
    processor.mapSize.store(30.0f);
    // The element's name decides whether a chunk is accepted, so it must be spelled exactly like
    // this.
    juce::XmlElement xml("ZEV_TALVERIN_SPAT");
    // Attributes hold normalised values: 0.75 on -180 to 180 is the 90 degrees expected below.
    xml.setAttribute("S01:Azimuth", 0.75);
    restore(processor, chunkOf(xml));
    EXPECT_DOUBLE_EQ(processor.getAudioSource(0).getParameter(Source::Azimuth)->getDenormalisedValue(), 90.0);

    // Distance is moved away from its default of 1 first. Otherwise the restore from an empty
    // element could not show that a parameter without an attribute is reset rather than kept.
    processor.getAudioSource(2).getParameter(Source::Distance)->setDenormalisedValue(7.0f, false);
    restore(processor, chunkOf(juce::XmlElement("ZEV_TALVERIN_SPAT")));
    EXPECT_DOUBLE_EQ(processor.getAudioSource(0).getParameter(Source::Azimuth)->getDenormalisedValue(), 0.0);
    EXPECT_NEAR(processor.getAudioSource(2).getParameter(Source::Distance)->getDenormalisedValue(), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(processor.mapSize.load(), 30.0f); // view values without attributes stay
}

TEST(SavedState, OtherChunksAreIgnored)
{
    ZEVSpatialiser processor;
    processor.getAudioSource(0).getParameter(Source::Azimuth)->setDenormalisedValue(45.0f, false);
    juce::XmlElement other("ZEV_CONVERTER");
    // A normalised 0.0 would mean -180 degrees, so applying this foreign chunk by mistake could
    // not go unnoticed.
    other.setAttribute("S01:Azimuth", 0.0);
    restore(processor, chunkOf(other));
    const char garbage[] = "not a state";
    processor.setStateInformation(garbage, sizeof garbage);
    // One check after both chunks is enough, as either of them could have moved the value away
    // from 45.
    EXPECT_DOUBLE_EQ(processor.getAudioSource(0).getParameter(Source::Azimuth)->getDenormalisedValue(), 45.0);
}

TEST(SavedState, UnusableMapSizesAndRotationsAreRefused)
{
    // The inputs are text so that values such as "nan" and "1e9" reach the processor as they would
    // stand in a saved project.
    struct Case {
        const char* mapSize;
        const char* rotation;
        float expectedMap;
        int expectedRotation;
    };
    // A map size counts from 10 to 100 with both ends included, so 9.9 and 100.5 are refused. The
    // rotations accepted here are 0 and 270, while 45, 90.5, -90, 360 and 1e9 are not. A refused
    // value leaves the 20 and 90 set beforehand.
    for (auto const& c : { Case { "0", "45", 20.0f, 90 }, Case { "nan", "90.5", 20.0f, 90 },
                           Case { "inf", "-90", 20.0f, 90 }, Case { "9.9", "360", 20.0f, 90 },
                           Case { "100.5", "1e9", 20.0f, 90 }, Case { "10", "270", 10.0f, 270 },
                           Case { "100", "0", 100.0f, 0 } }) {
        SCOPED_TRACE(std::string("MapSize ") + c.mapSize + ", rotation " + c.rotation);
        // A new processor for each case keeps an accepted value from carrying over into the next
        // one.
        ZEVSpatialiser processor;
        processor.mapSize.store(20.0f);
        processor.panner3dRotationDeg.store(90);
        juce::XmlElement xml("ZEV_TALVERIN_SPAT");
        xml.setAttribute("MapSize", c.mapSize);
        xml.setAttribute("panner3dRotationDeg", c.rotation);
        restore(processor, chunkOf(xml));
        EXPECT_FLOAT_EQ(processor.mapSize.load(), c.expectedMap);
        EXPECT_EQ(processor.panner3dRotationDeg.load(), c.expectedRotation);
    }
}

TEST(SavedState, NonFiniteParameterValuesRestoreTheDefault)
{
    ZEVSpatialiser processor;
    juce::XmlElement xml("ZEV_TALVERIN_SPAT");
    // Unlike the view values, which keep their current setting when refused, a parameter falls
    // back to its default: 1 for distance and 0 for elevation.
    xml.setAttribute("S01:Distance", "nan");
    xml.setAttribute("S01:Elevation", "inf");
    restore(processor, chunkOf(xml));
    EXPECT_NEAR(processor.getAudioSource(0).getParameter(Source::Distance)->getDenormalisedValue(), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(processor.getAudioSource(0).getParameter(Source::Elevation)->getDenormalisedValue(), 0.0);
}

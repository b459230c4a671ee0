// Values outside a parameter's range, from a saved state or from the host,
// never reach the engine: the host reads back a value in 0..1, the output
// is no louder than with the value at either end of its range, a project
// saved afterwards holds only values in range, and an unknown input type
// is refused.
#include "TestHost.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using ZEV::Audio::ZEVSpatialiser;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocks = 8;

juce::MemoryBlock chunkOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

void restore(ZEVSpatialiser& processor, const juce::XmlElement& xml)
{
    const auto block = chunkOf(xml);
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

juce::AudioProcessorParameter* parameterNamed(ZEVSpatialiser& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

// A 1 kHz tone of amplitude 0.5 on the given channels for some blocks; the
// largest output sample of all channels.
float peakOf(ZEVSpatialiser& processor, const std::vector<int>& toneChannels, int numChannels)
{
    float peak = 0.0f;
    juce::AudioBuffer<float> buffer(numChannels, kBlock);
    juce::MidiBuffer midi;
    for (int block = 0; block < kBlocks; ++block) {
        buffer.clear();
        for (int channel : toneChannels)
            for (int s = 0; s < kBlock; ++s)
                buffer.setSample(channel, s,
                                 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                    * (block * kBlock + s) / kRate)));
        processor.processBlock(buffer, midi);
        peak = std::max(peak, buffer.getMagnitude(0, kBlock));
    }
    return peak;
}

// One parameter and the input it is heard through: a mono source, or a
// first-order ambiX plane wave from the front.
struct Subject {
    const char* hostName;
    int ins;
    int inputType;
    std::vector<int> toneChannels;

    juce::String attribute() const { return juce::String(hostName).removeCharacters(" "); }

    juce::XmlElement state(const juce::String& value) const
    {
        juce::XmlElement xml("ZEV_TALVERIN_SPAT");
        xml.setAttribute("InputType", inputType);
        if (value.isNotEmpty())
            xml.setAttribute(attribute(), value);
        return xml;
    }
};

const Subject kSpread { "S01: Spread", 1, ZEV::Left, { 0 } };
const Subject kEnvelopment { "Ambi Envelopment", 4, ZEV::BFormatAmbiX1st, { 0, 3 } };

struct Hostile {
    const char* text;
    float value;
};
const Hostile kHostile[] = { { "1e30", 1e30f },
                             { "-1", -1.0f },
                             { "2", 2.0f },
                             { "-1e30", -1e30f },
                             { "nan", std::numeric_limits<float>::quiet_NaN() },
                             { "inf", std::numeric_limits<float>::infinity() } };

enum class Entry { SavedState, Host };

// Peak with the hostile value entered one way, and the value the host reads back.
std::pair<float, float> renderWith(const Subject& subject, const Hostile& hostile, Entry entry)
{
    auto processor = ZEVTest::makeSpatialiser(subject.ins, 9, kRate, kBlock);
    if (entry == Entry::SavedState) {
        restore(*processor, subject.state(hostile.text));
    } else {
        restore(*processor, subject.state({}));
        parameterNamed(*processor, subject.hostName)->setValue(hostile.value);
    }
    const float readBack = parameterNamed(*processor, subject.hostName)->getValue();
    return { peakOf(*processor, subject.toneChannels, 9), readBack };
}

// The loudest the output may be: the gains are linear in the value between
// the ends of its range, so no value inside it is louder than both ends.
float boundOf(const Subject& subject)
{
    float bound = 0.0f;
    for (const char* end : { "0", "1" }) {
        auto processor = ZEVTest::makeSpatialiser(subject.ins, 9, kRate, kBlock);
        restore(*processor, subject.state(end));
        bound = std::max(bound, peakOf(*processor, subject.toneChannels, 9));
    }
    return bound;
}

} // namespace

TEST(HostileValues, NeverReachTheEngine)
{
    for (const Subject* subject : { &kSpread, &kEnvelopment }) {
        const float bound = boundOf(*subject);
        ASSERT_GT(bound, 0.01f) << subject->hostName << ": the input must be heard";
        for (const Hostile& hostile : kHostile) {
            for (Entry entry : { Entry::SavedState, Entry::Host }) {
                SCOPED_TRACE(std::string(subject->hostName) + " = " + hostile.text
                             + (entry == Entry::Host ? " set by the host" : " from a saved state"));
                const auto [peak, readBack] = renderWith(*subject, hostile, entry);
                EXPECT_TRUE(readBack >= 0.0f && readBack <= 1.0f) << readBack;
                if (std::isfinite(hostile.value))
                    EXPECT_EQ(readBack, juce::jlimit(0.0f, 1.0f, hostile.value));
                EXPECT_LE(peak, bound * 1.001f) << "bound " << bound;
            }
        }
    }
}

TEST(HostileValues, SavingAfterAHostileRestoreWritesOnlyValuesInRange)
{
    ZEVSpatialiser processor;
    juce::XmlElement hostile("ZEV_TALVERIN_SPAT");
    const auto& parameters = processor.getParameters();
    for (int index = 0; index < parameters.size(); ++index)
        hostile.setAttribute(parameters[index]->getName(100).removeCharacters(" "),
                             kHostile[static_cast<size_t>(index) % std::size(kHostile)].text);
    hostile.setAttribute("InputType", "1e30");
    restore(processor, hostile);

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(xml, nullptr);
    for (auto* parameter : parameters) {
        const juce::String name = parameter->getName(100).removeCharacters(" ");
        ASSERT_TRUE(xml->hasAttribute(name)) << name;
        const double value = xml->getDoubleAttribute(name);
        EXPECT_TRUE(value >= 0.0 && value <= 1.0) << name << " saved as " << xml->getStringAttribute(name);
    }
    EXPECT_EQ(xml->getStringAttribute("InputType"), juce::String(static_cast<int>(ZEV::Left)));
}

TEST(HostileValues, UnknownInputTypeIsRefusedAndTheSourceStillRenders)
{
    for (const char* text : { "-1", "1e30", "12", "2.5", "abc", "" }) {
        SCOPED_TRACE(std::string("InputType \"") + text + "\"");
        auto processor = ZEVTest::makeSpatialiser(2, 9, kRate, kBlock);
        processor->setInputType(ZEV::Mixdown);
        juce::XmlElement xml("ZEV_TALVERIN_SPAT");
        xml.setAttribute("InputType", text);
        restore(*processor, xml);
        EXPECT_EQ(processor->getInputType(), ZEV::Mixdown);

        // A source straight ahead puts the mixed tone into ACN 3 (X); a
        // block passed through would leave that channel silent.
        juce::AudioBuffer<float> buffer(9, kBlock);
        juce::MidiBuffer midi;
        float frontPeak = 0.0f;
        for (int block = 0; block < kBlocks; ++block) {
            buffer.clear();
            for (int s = 0; s < kBlock; ++s)
                for (int channel : { 0, 1 })
                    buffer.setSample(channel, s, 0.5f * std::sin(0.1f * static_cast<float>(block * kBlock + s)));
            processor->processBlock(buffer, midi);
            frontPeak = std::max(frontPeak, buffer.getMagnitude(3, 0, kBlock));
        }
        EXPECT_GT(frontPeak, 0.05f);
    }
}

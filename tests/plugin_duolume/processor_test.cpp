// Duolume's processor as a host drives it, with Mixlume's side reading the
// hand-over: audio passes unchanged, blocks are handed over, one per process.
#include "DuolumeRig.h"

#include "framework/companion/Noop.h"
#include "framework/widgets/PluginLogos.h"

#include "support/AllocationCounter.h"

#include <cstring>

namespace {

using namespace DuolumeTest;
using Placeholder = ZEV::Audio::Noop<ZEV::StereoLoudnessLogo>;

// Every case needs the same bits back in the buffer, even where the hand-over is cut short or
// absent. Prepared for 512, a block of 4097 samples hands nothing over; prepared for 8192, a block
// of 5000 hands over 4096.
TEST(DuolumeProcessor, AudioPassesAndBlocksAreHandedOver)
{
    StemReader mixlume;
    auto duolume = makeDuolume();
    ASSERT_NE(duolume, nullptr);
    struct Case {
        int hostBlockSize;
        int numSamples;
        // -1 is what the reader returns when nothing waits; 0 is different, a block that was
        // handed over but holds no samples.
        int handedOver;
    };
    for (const Case& c : { Case { 512, 512, 512 }, Case { 512, 4097, -1 }, Case { 512, 0, 0 },
                           Case { 8192, 5000, 4096 } }) {
        SCOPED_TRACE(::testing::Message() << c.hostBlockSize << " / " << c.numSamples);
        duolume->prepareToPlay(48000.0, c.hostBlockSize);
        // One reader serves all cases, so blocks left from an earlier case are drained first.
        // Otherwise the read after processBlock could return an old block's length.
        while (mixlume.read() != -1) {
        }
        juce::AudioBuffer<float> buffer(2, c.numSamples);
        for (int i = 0; i < c.numSamples; ++i) {
            // The left channel ramps from 0.001 to 0.1 and repeats every 100 samples, while the
            // right is constant, so swapped channels would show. Sample 0 is exactly 0.001f, the
            // value expected from the reader below.
            buffer.setSample(0, i, 0.001f * float(i % 100 + 1));
            buffer.setSample(1, i, -0.5f);
        }
        juce::AudioBuffer<float> copy(buffer);
        juce::MidiBuffer midi;
        duolume->processBlock(buffer, midi);
        for (int ch = 0; ch < 2 && c.numSamples > 0; ++ch)
            EXPECT_EQ(std::memcmp(buffer.getReadPointer(ch), copy.getReadPointer(ch), sizeof(float) * size_t(c.numSamples)), 0);
        float first = 0.0f;
        EXPECT_EQ(mixlume.read(&first), c.handedOver);
        if (c.handedOver > 0) {
            EXPECT_EQ(first, 0.001f);
        }
    }
}

TEST(DuolumeProcessor, OneActivePerProcessAndAPlaceholderAfter)
{
    auto duolume = makeDuolume();
    ASSERT_NE(duolume, nullptr);
    // The first instance is still alive here, so create() must give the two-channel placeholder
    // instead of a second real processor.
    std::unique_ptr<juce::AudioProcessor> second(StereoLoudness::create());
    auto* placeholder = dynamic_cast<Placeholder*>(second.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getName(), "Noop");
    EXPECT_EQ(placeholder->getTotalNumInputChannels(), 2);
    EXPECT_EQ(placeholder->getTotalNumOutputChannels(), 2);
    duolume.reset();
    second.reset(); // it took the slot over as the real one went
    EXPECT_NE(makeDuolume(), nullptr) << "a new insert after removal is real";
}

TEST(DuolumeProcessor, FailedAllocationLeavesTheSlotFree)
{
    // The failure is aimed by size at the processor object itself, so create() has to fall back to
    // the placeholder rather than throw or return null.
    ZEVTest::failNextAllocationOfSize(sizeof(StereoLoudness));
    std::unique_ptr<juce::AudioProcessor> failed(StereoLoudness::create());
    EXPECT_NE(dynamic_cast<Placeholder*>(failed.get()), nullptr);
    // The placeholder from the failed attempt is still alive at this point and must not keep a
    // real instance from being made.
    EXPECT_NE(makeDuolume(), nullptr);
}

TEST(DuolumeProcessor, StateIsAnEmptyElementAndOtherChunksChangeNothing)
{
    auto duolume = makeDuolume();
    ASSERT_NE(duolume, nullptr);
    juce::MemoryBlock chunk;
    duolume->getStateInformation(chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("ZEV_STEREO_LOUDNESS"));
    EXPECT_EQ(xml->getNumAttributes(), 0);
    EXPECT_EQ(xml->getNumChildElements(), 0);
    duolume->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    const char junk[] = "junk";
    // sizeof counts the terminating zero, so five bytes go in. They are not a state chunk, and the
    // state read afterwards must equal the first one byte for byte.
    duolume->setStateInformation(junk, sizeof junk);
    juce::MemoryBlock after;
    duolume->getStateInformation(after);
    EXPECT_EQ(after, chunk);
}

TEST(DuolumeProcessor, FixedAnswersLayoutsAndAaxIds)
{
    auto duolume = makeDuolume();
    ASSERT_NE(duolume, nullptr);
    EXPECT_EQ(duolume->getName(), "Duolume");
    EXPECT_EQ(duolume->getParameters().size(), 0);
    EXPECT_EQ(duolume->getProgramName(0), "Default");
    EXPECT_TRUE(duolume->hasEditor());
    const auto stereo = juce::AudioChannelSet::stereo();
    // The last argument asks for the AudioSuite variant. The two ids differ only in their second
    // letter, and hosts recognise a plug-in by its id, so neither may change.
    EXPECT_EQ(duolume->getAAXPluginIDForMainBusConfig(stereo, stereo, false), 1784897889); // 'jcaa'
    EXPECT_EQ(duolume->getAAXPluginIDForMainBusConfig(stereo, stereo, true), 1786339681); // 'jyaa'
    // The current main counts are the minimum: more is accepted, fewer not.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::mono());
    EXPECT_FALSE(duolume->checkBusesLayoutSupported(layout));
    // The sets are replaced in place, so the layout keeps one input and one output bus. Mono's one
    // channel is below the current two and refused; 5.1's six are accepted.
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::create5point1();
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::create5point1();
    EXPECT_TRUE(duolume->checkBusesLayoutSupported(layout));
}

} // namespace

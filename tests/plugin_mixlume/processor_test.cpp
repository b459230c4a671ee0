// Mixlume's processor in process with the real shell: what a mixer would
// notice of its audio, its metering lag, the stem and reconfigurations.
#include "MixlumeRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace MixlumeTest;
using ZEV::AmbisonicsFormat;

constexpr int kRate = 48000;
// Smaller than the shell's own minimum block size, so the copy is longer than the blocks sent
// here.
constexpr int kBlock = 512;

// Compares bytes, not values: with == a NaN would differ from itself, and -0.0 would pass as equal
// to 0.0.
bool sameBits(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The shapes must match first, because the loop takes its channel count and length from a
    // alone.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c), sizeof(float) * size_t(a.getNumSamples())) != 0)
            return false;
    return true;
}

// Noise with the awkward values a host may send: NaN, infinities, denormals.
juce::AudioBuffer<float> awkwardBlock(int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    // The fixed seed makes each call with the same shape return the same block.
    juce::Random random(7);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
    // Each special value sits on its own channel and frame, so a block needs at least 4 channels
    // and 5 samples. The smallest case below has exactly 4 channels.
    buffer.setSample(0, 1, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(1, 2, std::numeric_limits<float>::infinity());
    buffer.setSample(2, 3, std::numeric_limits<float>::denorm_min());
    buffer.setSample(3, 4, -0.0f);
    return buffer;
}

TEST(MixlumeProcessor, OutputIsBitIdenticalToInputInEveryCase)
{
    // One situation per row. The flags decide which of the steps before processBlock() are taken,
    // and `what` names the row in a failure message.
    struct Case {
        std::string what;
        int channels;
        int samples;
        bool prepared;
        bool nineChannelLayout;
        bool stem;
    };
    const Case cases[] = {
        { "before any preparation", 16, kBlock, false, false, false },
        { "metered, 16 channels", 16, kBlock, true, false, false },
        { "metered with a stem", 16, kBlock, true, false, true },
        { "block longer than the shell's", 16, 5000, true, false, false },
        { "9-channel layout", 9, kBlock, true, true, false },
        { "host buffer with fewer channels than the meter", 4, kBlock, true, false, false },
    };
    for (const auto& c : cases) {
        MixLoudness processor;
        StemWriter writer;
        // The layout is set before prepareToPlay(), so that the preparation already sees 9
        // channels.
        if (c.nineChannelLayout) {
            ASSERT_TRUE(setChannels(processor, juce::AudioChannelSet::ambisonic(2))) << c.what;
        }
        if (c.prepared)
            processor.prepareToPlay(kRate, kBlock);
        juce::MidiBuffer midi;
        // More than one block is needed because metering lags by one: from the second block on,
        // the meter is working on the awkward values of the block before.
        for (int k = 0; k < 4; ++k) {
            if (c.stem) {
                // The write must succeed each time although there are only two slots. The first
                // block reads no stem, so one still waits when k = 1 fills the second; from then
                // on each block frees a slot before the next write.
                ASSERT_TRUE(writer.write(sine(0.3, kBlock, kRate))) << c.what;
            }
            auto buffer = awkwardBlock(c.channels, c.samples);
            // An independent copy, taken before the call because processBlock() works on the
            // buffer in place.
            const auto before = buffer;
            processor.processBlock(buffer, midi);
            EXPECT_TRUE(sameBits(buffer, before)) << c.what << ", block " << k;
        }
    }
}

TEST(MixlumeProcessor, ReadOutsAreMinusInfinityBeforeAnyPreparation)
{
    MixLoudness processor;
    EXPECT_FALSE(processor.hasMeter());
    juce::AudioBuffer<float> buffer(16, kBlock);
    fillW(buffer, sine(0.5, kBlock, kRate));
    juce::MidiBuffer midi;
    // Even a loud block must leave the read-outs alone, since without a preparation there is no
    // meter to feed.
    processor.processBlock(buffer, midi);
    for (float value : { processor.getMomentaryLoudness(), processor.getShortTermLoudness(),
                         processor.getIntegratedLoudness(), processor.getPeakLevel(), processor.getAllTimePeakLevel() })
        EXPECT_TRUE(isMinusInfinity(value));
}

TEST(MixlumeProcessor, MetersEachBlockOneBlockLate)
{
    // Blocks of 100 ms: each one completes one step of the momentary window.
    constexpr int kHop = kRate / 10;
    MixLoudness processor;
    processor.prepareToPlay(kRate, kHop);
    juce::AudioBuffer<float> buffer(16, kHop);
    juce::MidiBuffer midi;
    // Five blocks of 100 ms outlast the 400 ms momentary window, so it holds nothing but silence
    // when the tone starts.
    for (int k = 0; k < 5; ++k) {
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
    fillW(buffer, sine(0.5, kHop, kRate));
    processor.processBlock(buffer, midi); // block n: the tone starts
    EXPECT_TRUE(isMinusInfinity(processor.getMomentaryLoudness())) << "block n is not metered with itself";
    EXPECT_TRUE(isMinusInfinity(processor.getAllTimePeakLevel()));
    // The buffer is silent from here on, so a finite reading can only come from the kept copy of
    // the tone block.
    buffer.clear();
    processor.processBlock(buffer, midi); // block n + 1 meters block n
    EXPECT_TRUE(std::isfinite(processor.getMomentaryLoudness()));
    EXPECT_TRUE(std::isfinite(processor.getAllTimePeakLevel()));
}

TEST(MixlumeProcessor, StemIsMeteredOnceOldestSlotFirst)
{
    MixLoudness processor;
    StemWriter writer;
    processor.prepareToPlay(kRate, kBlock);
    // The mix stays silent throughout, so the peak level read below comes from the stem alone.
    juce::AudioBuffer<float> silence(16, kBlock);
    silence.clear();
    juce::MidiBuffer midi;
    auto block = [&] {
        // A fresh copy for each call, so that `silence` itself is never handed to the processor.
        auto buffer = silence;
        processor.processBlock(buffer, midi);
    };
    block(); // the first block after construction reads no stem

    ASSERT_TRUE(writer.write(sine(0.5, kBlock, kRate)));
    // Ten times quieter than the first stem, 20 dB apart, so the peak level tells which slot was
    // taken.
    ASSERT_TRUE(writer.write(sine(0.05, kBlock, kRate)));
    ASSERT_FALSE(writer.write(sine(0.05, kBlock, kRate))) << "two slots wait";

    block();
    // -6 dB: the louder, older slot; the quieter one would read about -26 dB.
    EXPECT_NEAR(processor.getPeakLevel(), 20.0 * std::log10(0.5), 0.5);
    // One slot was freed, so one write succeeds and the next finds both waiting again. Had the
    // block taken both slots, the second write would succeed too.
    EXPECT_TRUE(writer.write(sine(0.05, kBlock, kRate))) << "the block took exactly one slot";
    EXPECT_FALSE(writer.write(sine(0.05, kBlock, kRate)));

    // Two blocks empty the two waiting slots, which is why both writes after them must succeed.
    block();
    block();
    EXPECT_TRUE(writer.write(sine(0.05, kBlock, kRate)));
    EXPECT_TRUE(writer.write(sine(0.05, kBlock, kRate))) << "both slots were read, one per block";
}

TEST(MixlumeProcessor, SameRateSizeAndCountsKeepTheMeter)
{
    MixLoudness processor;
    processor.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(16, kBlock);
    juce::MidiBuffer midi;
    // 3 * 48000 / 512 gives 281 whole blocks, just under 3 s, enough history for a finite
    // integrated loudness. The start frame k * 512 keeps the sine continuous from block to block.
    for (int k = 0; k < 3 * kRate / kBlock; ++k) {
        fillW(buffer, sine(0.1, kBlock, kRate, long(k) * kBlock));
        processor.processBlock(buffer, midi);
    }
    const float integrated = processor.getIntegratedLoudness();
    const float allTimePeak = processor.getAllTimePeakLevel();
    ASSERT_TRUE(std::isfinite(integrated));
    // Repeats the first preparation exactly, and no block runs in between, so the read-outs are
    // compared for equality without a tolerance.
    processor.prepareToPlay(kRate, kBlock);
    EXPECT_EQ(processor.getIntegratedLoudness(), integrated);
    EXPECT_EQ(processor.getAllTimePeakLevel(), allTimePeak);
}

TEST(MixlumeProcessor, RateChangeAloneMakesANewMeterAndClearsTheCopy)
{
    MixLoudness processor;
    processor.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(16, kBlock);
    juce::MidiBuffer midi;
    for (int k = 0; k < 3 * kRate / kBlock; ++k) {
        fillW(buffer, sine(0.1, kBlock, kRate, long(k) * kBlock));
        processor.processBlock(buffer, midi);
    }
    ASSERT_TRUE(std::isfinite(processor.getIntegratedLoudness()));
    // Kept to show that the new rate leaves the shape of the copy alone: a check on size or
    // channel count would not notice this change.
    const auto shape = processor.getCopyShape();

    // Only the rate differs, 96 kHz instead of 48. The last block before it was a tone, so a copy
    // that was not cleared would show up as a finite peak below.
    processor.prepareToPlay(2 * kRate, kBlock);
    EXPECT_TRUE(processor.hasMeter());
    EXPECT_TRUE(isMinusInfinity(processor.getIntegratedLoudness())) << "a new meter starts without history";
    EXPECT_TRUE(isMinusInfinity(processor.getAllTimePeakLevel()));
    EXPECT_EQ(processor.getCopyShape().numChannels, shape.numChannels);
    EXPECT_EQ(processor.getCopyShape().numFrames, shape.numFrames);

    // The next block meters the copy: cleared, so silence, not the last tone.
    buffer.clear();
    processor.processBlock(buffer, midi);
    EXPECT_TRUE(isMinusInfinity(processor.getAllTimePeakLevel()));
    // This call meters the silent block just processed, where the one before it metered the
    // cleared copy.
    processor.processBlock(buffer, midi);
    EXPECT_TRUE(isMinusInfinity(processor.getAllTimePeakLevel()));
}

TEST(MixlumeProcessor, InputCountChoosesTheMeterFormat)
{
    // An ambisonic set of order n has (n + 1)^2 channels: 9 for order 2 and 16 for order 3. The
    // discrete set of 9 shows that the number of channels decides the format, not the kind of set.
    struct Case {
        juce::AudioChannelSet set;
        AmbisonicsFormat format;
    };
    const Case cases[] = {
        { juce::AudioChannelSet::ambisonic(2), AmbisonicsFormat::AmbiX2nd },
        { juce::AudioChannelSet::ambisonic(3), AmbisonicsFormat::AmbiX3rd },
        { juce::AudioChannelSet::discreteChannels(9), AmbisonicsFormat::AmbiX2nd },
    };
    for (const auto& c : cases) {
        MixLoudness processor;
        ASSERT_TRUE(setChannels(processor, c.set)) << c.set.getDescription();
        processor.prepareToPlay(kRate, kBlock);
        EXPECT_TRUE(processor.hasMeter());
        EXPECT_EQ(processor.getAmbisonicsFormat(), c.format) << c.set.getDescription();
        EXPECT_EQ(processor.getCopyShape().numChannels, c.set.size());
        // The copy is sized by the shell's block size, not by the 512 asked for here.
        EXPECT_EQ(processor.getCopyShape().numFrames, ZEV::PluginShell::kMinBlockSize);
    }
}

TEST(MixlumeProcessor, BlockLongerThanTheShellsPassesUnmeteredAndUncopied)
{
    MixLoudness processor;
    processor.prepareToPlay(kRate, kBlock); // the shell raises 512 to 4096
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> silence(16, kBlock);
    silence.clear();
    // Leaves a silent copy behind. If the long block wrote nothing, the silent block after it
    // meters this silence; if it had been copied, its tone would appear there.
    processor.processBlock(silence, midi);

    juce::AudioBuffer<float> longBlock(16, 5000);
    fillW(longBlock, sine(0.5, 5000, kRate));
    processor.processBlock(longBlock, midi);
    processor.processBlock(silence, midi); // meters the copy of the block before
    EXPECT_TRUE(isMinusInfinity(processor.getMomentaryLoudness())) << "the long block was neither metered nor copied";
    EXPECT_TRUE(isMinusInfinity(processor.getAllTimePeakLevel()));

    // Exactly the largest size that is admitted, 4096. The tone is copied in one call and metered
    // in the next, so the silent block has to follow before the peak is read.
    juce::AudioBuffer<float> fits(16, 4096);
    fillW(fits, sine(0.5, 4096, kRate));
    processor.processBlock(fits, midi);
    processor.processBlock(silence, midi);
    EXPECT_TRUE(std::isfinite(processor.getAllTimePeakLevel())) << "a block of the shell's size is metered";
}

TEST(MixlumeProcessor, ProcessBlockAllocatesNothing)
{
    MixLoudness processor;
    StemWriter writer;
    processor.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(16, kBlock);
    fillW(buffer, sine(0.3, kBlock, kRate));
    juce::MidiBuffer midi;
    const auto stem = sine(0.2, kBlock, kRate);
    // Runs one block before counting starts. The first block after construction reads no stem, so
    // without this call the first counted block would skip the stem path.
    processor.processBlock(buffer, midi);
    for (int k = 0; k < 50; ++k) {
        // Written before the scope opens, so the count covers processBlock() alone. Each block
        // takes the one waiting stem, which leaves room for the next write.
        ASSERT_TRUE(writer.write(stem));
        // A new scope on each pass starts a new count, so a failure names the block that
        // allocated.
        const ZEVTest::AllocationScope scope;
        processor.processBlock(buffer, midi);
        ASSERT_EQ(scope.count(), 0) << "block " << k;
    }
}

} // namespace

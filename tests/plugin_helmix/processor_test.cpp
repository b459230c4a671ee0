// Helmix's processor as a host drives it: headphone audio, the blocks it
// leaves alone, the fixed answers.
#include "HelmixRig.h"
#include "support/AllocationCounter.h"

#include <cmath>

namespace {

using namespace HelmixTest;

TEST(HelmixProcessor, NoiseFromTheLeftIsLouderInTheLeftEar)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    helmix->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(16, 512);
    juce::MidiBuffer midi;
    // A fixed seed makes the noise, and so the measured levels, the same in each run.
    juce::Random random(5);
    double left = 0.0, right = 0.0;
    for (int k = 0; k < 16; ++k) {
        // Filled anew for every block, because processBlock writes its output over the input.
        noiseFromTheLeft(buffer, random);
        helmix->processBlock(buffer, midi);
        // Leaves out the first four blocks, while the filters fill, and sums the levels of the
        // other twelve.
        if (k >= 4) {
            left += buffer.getRMSLevel(0, 0, 512);
            right += buffer.getRMSLevel(1, 0, 512);
        }
    }
    // Comes before the division: a silent right ear would give an infinite ratio and pass the 6 dB
    // check, which asks for about twice the level.
    ASSERT_GT(right, 0.0);
    EXPECT_GT(20.0 * std::log10(left / right), 6.0);
}

TEST(HelmixProcessor, BeforePreparationOrWithoutDecodingTheMixPassesUntouched)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    juce::AudioBuffer<float> buffer(16, 512);
    juce::MidiBuffer midi;
    juce::Random random(9);
    noiseFromTheLeft(buffer, random);
    juce::AudioBuffer<float> copy(buffer);
    // No prepareToPlay has run yet. The block must return the mix as it came, neither cleared nor
    // decoded.
    helmix->processBlock(buffer, midi);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(std::memcmp(buffer.getReadPointer(c), copy.getReadPointer(c), 512 * sizeof(float)), 0);

    helmix->prepareToPlay(48000.0, 512);
    helmix->getDecodeBinaural().setToggleState(false);
    // The buffer is not refilled between blocks: it should still equal the copy, and a change in
    // any block would carry on into the next comparison.
    for (int k = 0; k < 3; ++k) {
        helmix->processBlock(buffer, midi);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(std::memcmp(buffer.getReadPointer(c), copy.getReadPointer(c), 512 * sizeof(float)), 0);
    }
}

TEST(HelmixProcessor, BlocksAllocateNothing)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    helmix->prepareToPlay(48000.0, 512);
    // Focus is off by default, so it is switched on to have its work counted too.
    helmix->getFocusEnabled().setToggleState(true);
    juce::AudioBuffer<float> buffer(16, 512);
    juce::MidiBuffer midi;
    juce::Random random(2);
    noiseFromTheLeft(buffer, random);
    // One block outside the count, so that work done only on the first block does not fail the
    // test. The rule checked is for the blocks that follow.
    helmix->processBlock(buffer, midi);
    // Counting starts here, so everything the loop needs is made above this line.
    const ZEVTest::AllocationScope scope;
    for (int k = 0; k < 8; ++k)
        helmix->processBlock(buffer, midi);
    EXPECT_EQ(scope.count(), 0);
}

TEST(HelmixProcessor, FixedAnswersAndLayouts)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    EXPECT_EQ(helmix->getName(), "Helmix");
    EXPECT_TRUE(helmix->hasEditor());
    EXPECT_FALSE(helmix->acceptsMidi());
    EXPECT_FALSE(helmix->producesMidi());
    EXPECT_EQ(helmix->getTailLengthSeconds(), 0.0);
    EXPECT_EQ(helmix->getNumPrograms(), 1);
    EXPECT_EQ(helmix->getProgramName(0), "Default");
    EXPECT_EQ(helmix->getTotalNumInputChannels(), 16);
    EXPECT_EQ(helmix->getTotalNumOutputChannels(), 16);
    // Outside AAX these checks accept an output of the same order as the input. Third order into
    // stereo is refused although the headphone signal has two channels, and so is plain stereo
    // input.
    const auto second = juce::AudioChannelSet::ambisonic(2), third = juce::AudioChannelSet::ambisonic(3);
    EXPECT_TRUE(setChannels(*helmix, second, second));
    EXPECT_TRUE(setChannels(*helmix, third, third));
    EXPECT_FALSE(setChannels(*helmix, third, juce::AudioChannelSet::stereo()));
    EXPECT_FALSE(setChannels(*helmix, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
}

} // namespace

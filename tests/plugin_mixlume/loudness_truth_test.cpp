// EBU Tech 3341 case 1 (1 kHz stereo at -23 dBFS for 20 s) handed over as
// the head-locked stem, the ambisonic mix silent: Mixlume must read
// -23 LUFS, in agreement with libebur128 on the same stem.
#include "MixlumeRig.h"

#include <ebur128.h>
#include <gtest/gtest.h>

namespace {

using namespace MixlumeTest;

TEST(MixlumeTruth, EbuTech3341Case1OnTheStem)
{
    constexpr int kRate = 48000;
    constexpr int kBlock = 512;
    const int blocks = 20 * kRate / kBlock;
    const double amplitude = std::pow(10.0, -23.0 / 20.0);

    MixLoudness processor;
    StemWriter writer;
    processor.prepareToPlay(kRate, kBlock);
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> reference(
        ebur128_init(2, kRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I),
        [](ebur128_state* state) { ebur128_destroy(&state); });
    ASSERT_NE(reference, nullptr);

    juce::AudioBuffer<float> mix(16, kBlock);
    juce::MidiBuffer midi;
    std::vector<float> interleaved(2 * kBlock);
    // Each stem block is written before the block that reads it; the one
    // written before the last block is still waiting at the end.
    for (int k = 0; k <= blocks; ++k) {
        const auto stem = sine(amplitude, kBlock, kRate, long(k) * kBlock);
        ASSERT_TRUE(writer.write(stem)) << "block " << k;
        if (k >= 1) {
            // What the meter has taken so far: the stems of blocks 0 .. k - 1.
            const auto taken = sine(amplitude, kBlock, kRate, long(k - 1) * kBlock);
            for (int i = 0; i < kBlock; ++i)
                interleaved[size_t(2 * i)] = interleaved[size_t(2 * i + 1)] = taken[size_t(i)];
            ASSERT_EQ(ebur128_add_frames_float(reference.get(), interleaved.data(), kBlock), EBUR128_SUCCESS);
        }
        mix.clear();
        processor.processBlock(mix, midi);
    }

    double momentary = 0.0, shortTerm = 0.0, integrated = 0.0;
    ASSERT_EQ(ebur128_loudness_momentary(reference.get(), &momentary), EBUR128_SUCCESS);
    ASSERT_EQ(ebur128_loudness_shortterm(reference.get(), &shortTerm), EBUR128_SUCCESS);
    ASSERT_EQ(ebur128_loudness_global(reference.get(), &integrated), EBUR128_SUCCESS);

    EXPECT_NEAR(processor.getMomentaryLoudness(), -23.0, 0.1);
    EXPECT_NEAR(processor.getShortTermLoudness(), -23.0, 0.1);
    EXPECT_NEAR(processor.getIntegratedLoudness(), -23.0, 0.1);
    EXPECT_NEAR(processor.getMomentaryLoudness(), momentary, 0.1);
    EXPECT_NEAR(processor.getShortTermLoudness(), shortTerm, 0.1);
    EXPECT_NEAR(processor.getIntegratedLoudness(), integrated, 0.1);
}

} // namespace

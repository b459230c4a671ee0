/*
 * Checks a fader whose gain changes once per block. toggleDspState picks the direction and
 * restarts the ramp, checkDspState advances it by the block length and updates the gain, and
 * applyXFadeGain multiplies that gain into a buffer. The ramp time has to be set first, and the
 * check has to come before the gain is applied.
 */
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_CrossFader.h"

#include <gtest/gtest.h>

namespace ZEV {
namespace {

TEST(CrossFader, FadesInAndOutInStepsOfOneBlock)
{
    CrossFader fader;
    fader.setStateRampTime(4410); // 100 ms at 44.1 kHz
    fader.toggleDspState(true);
    EXPECT_TRUE(fader.isDspStateActive());
    for (int k = 1; k <= 10; ++k) {
        fader.checkDspState(true, 441);
        EXPECT_NEAR(fader.gain, 0.1f * k, 1e-6f) << "block " << k;
        EXPECT_TRUE(fader.isRunning());
    }
    // Ten blocks cover the 4410 samples, but the fader still counts as running after the tenth;
    // one more check leaves the gain at exactly 1.
    fader.checkDspState(true, 441);
    EXPECT_EQ(fader.gain, 1.0f);

    fader.toggleDspState(false);
    EXPECT_FALSE(fader.isDspStateActive());
    EXPECT_EQ(fader.gain, 1.0f) << "the gain follows only at the next check";
    fader.checkDspState(false, 441);
    EXPECT_NEAR(fader.gain, 0.9f, 1e-6f);
    for (int k = 2; k <= 9; ++k) {
        fader.checkDspState(false, 441);
        EXPECT_TRUE(fader.isRunning()) << "block " << k;
    }
    fader.checkDspState(false, 441);
    EXPECT_EQ(fader.gain, 0.0f);
    EXPECT_FALSE(fader.isRunning());
    fader.checkDspState(false, 441);
    // A check after the fade-out has ended must not take the counter below 0.
    EXPECT_EQ(fader.counter, 0);
}

TEST(CrossFader, SwitchingDuringAFadeRestartsIt)
{
    CrossFader fader;
    fader.setStateRampTime(1000);
    fader.toggleDspState(false);
    fader.checkDspState(false, 300); // fading out: 700 left
    fader.toggleDspState(true);      // restarts from silence
    fader.checkDspState(true, 100);
    // 100 of 1000 samples give 0.1. The level of 0.7 reached by the interrupted fade-out is not
    // carried over.
    EXPECT_NEAR(fader.gain, 0.1f, 1e-7f);

    fader.toggleDspState(false); // restarts from full level
    fader.checkDspState(false, 100);
    EXPECT_NEAR(fader.gain, 0.9f, 1e-7f);
}

TEST(CrossFader, WithoutRampTimeStaysSilent)
{
    CrossFader fader;
    fader.toggleDspState(true);
    fader.checkDspState(true, 512);
    // With no ramp length there is nothing to advance through, so an active state alone does not
    // bring the gain up.
    EXPECT_EQ(fader.gain, 0.0f);
    EXPECT_FALSE(fader.isRunning());
}

TEST(CrossFader, AppliesTheBlockGainToListedChannelsAndFrames)
{
    CrossFader fader;
    fader.setStateRampTime(4);
    fader.toggleDspState(true);
    fader.checkDspState(true, 1); // gain 0.25

    AudioBufferList list(8, 3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 8; ++i)
            list.channels[c][i] = float(1 + i + 10 * c);
    fader.applyXFadeGain(list, 2, 7);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 8; ++i) {
            float const original = float(1 + i + 10 * c);
            // The third channel and the eighth frame lie outside the requested 2 by 7 area and
            // must keep their values.
            float const expected = (c < 2 && i < 7) ? original * 0.25f : original;
            EXPECT_EQ(list.channels[c][i], expected) << "channel " << c << " sample " << i;
        }
    }
}

} // namespace
} // namespace ZEV

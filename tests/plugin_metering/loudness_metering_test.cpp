// Mixlume's metering on its own: what a reconfiguration keeps and drops.
#include "MeteringRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace MeteringTest;
using ZEV::AmbisonicsFormat;

TEST(LoudnessMetering, ReadOutsAreMinusInfinityWithoutAMeter)
{
    LoudnessMetering metering;
    EXPECT_FALSE(metering.hasMeter());
    metering.resetIntegratedLoudness();
    metering.resetAllTimePeakLevel();
    for (float value : { metering.getMomentaryLoudness(), metering.getShortTermLoudness(),
                         metering.getIntegratedLoudness(), metering.getPeakLevel(), metering.getAllTimePeakLevel() })
        EXPECT_TRUE(std::isinf(value) && value < 0.0f);
    EXPECT_EQ(metering.getAmbisonicsFormat(), AmbisonicsFormat::AmbiX2nd) << "second order until a meter is made";
}

TEST(LoudnessMetering, FewerThanNineInputsDropTheMeterWithTheCopy)
{
    MeteringRig rig;
    (void)rig.client.initialise(48000.0f, 512);
    ASSERT_TRUE(rig.metering.hasMeter());
    EXPECT_EQ(rig.metering.getAmbisonicsFormat(), AmbisonicsFormat::AmbiX3rd);

    rig.setChannels(8, 8);
    (void)rig.client.initialise(48000.0f, 512); // same rate and size: only the counts changed
    EXPECT_FALSE(rig.metering.hasMeter());
    EXPECT_EQ(rig.metering.getCopyShape().numChannels, 8);

    // A host that still sends 16 channels must not reach past the 8-channel copy.
    Block block(16, 512);
    block.tone(0.5, 48000);
    for (int k = 0; k < 4; ++k)
        block.process(rig.metering);
    EXPECT_TRUE(std::isinf(rig.metering.getAllTimePeakLevel()));

    rig.setChannels(16, 16);
    (void)rig.client.initialise(48000.0f, 512);
    EXPECT_TRUE(rig.metering.hasMeter());
    for (int k = 0; k < 4; ++k)
        block.process(rig.metering);
    EXPECT_TRUE(std::isfinite(rig.metering.getAllTimePeakLevel()));
}

TEST(LoudnessMetering, RateTheMeterCannotTakeLeavesNoMeter)
{
    MeteringRig rig;
    // The meter's true peak needs 192 kHz / rate to be 1, 2 or 4.
    (void)rig.client.initialise(22050.0f, 512);
    EXPECT_FALSE(rig.metering.hasMeter());
    Block block(16, 512);
    block.tone(0.5, 22050);
    block.process(rig.metering);
    block.process(rig.metering);
    EXPECT_TRUE(std::isinf(rig.metering.getAllTimePeakLevel()));
    (void)rig.client.initialise(48000.0f, 512);
    EXPECT_TRUE(rig.metering.hasMeter()) << "the next reconfiguration tries again";
}

} // namespace

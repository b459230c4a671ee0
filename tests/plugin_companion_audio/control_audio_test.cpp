// Helmix's audio side: what the listener hears on headphones, what the
// loudness table shows, and which blocks are left alone.
#include "CompanionRig.h"
#include "support/AllocationCounter.h"

#include "engine/core/Zv_SpeakerConfiguration.h"
#include "engine/spatial/ZEV_Core.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace CompanionTest;
using ZEV::Audio::smoothLoudness;

// Takes an amplitude ratio, hence the factor 20: a ratio of 2 gives about 6.02 dB. A ratio of 0
// gives minus infinity, so callers check their divisor and ratio first.
double decibels(double ratio) { return 20.0 * std::log10(ratio); }

TEST(ControlAudio, PlaneWaveFromTheLeftIsLouderInTheLeftEar)
{
    // 9 and 16 channels are second and third order, so both decoding paths have to put the source
    // on the correct side.
    for (int channels : { 9, 16 }) {
        SCOPED_TRACE(channels);
        ControlRig rig;
        ASSERT_NE(rig.prepare(channels, 512), ControlAudio::Prepared::NoFormat);
        Block block(channels, 512);
        Noise noise;
        double left = 0.0, right = 0.0;
        for (int k = 0; k < 20; ++k) {
            planeWave(block, noise, 90.0, 0.0); // ambiX Y > 0: the left
            block.process(rig.audio);
            // The first four blocks stay out of the sums, which leaves sixteen. Both ears skip the
            // same blocks, and only the ratio of the sums is used, so they need no averaging.
            if (k >= 4) {
                left += block.rms(0);
                right += block.rms(1);
            }
        }
        // Without this check a silent right ear would make the ratio infinite, and the 6 dB
        // comparison below would pass.
        ASSERT_GT(right, 0.0);
        EXPECT_GT(decibels(left / right), 6.0);
        for (int c = 2; c < channels; ++c)
            EXPECT_EQ(block.rms(c), 0.0) << "channel " << c << " is cleared";
    }
}

TEST(ControlAudio, EighteenChannelsCarryTheEarsOnTheFirstTwoAndClearTheRest)
{
    ControlRig rig;
    ASSERT_EQ(rig.prepare(18, 512), ControlAudio::Prepared::ThirdOrder);
    Block block(18, 512);
    Noise noise;
    planeWave(block, noise, -90.0, 0.0);
    // planeWave writes zeros beyond channel 15, so the last channel gets a constant here.
    // Otherwise it would be silent on arrival and the clearing check could not fail for it.
    block.samples[17].assign(512, 0.5f);
    block.process(rig.audio);
    // Processing is in place, so this second call takes the first one's output as its input: the
    // ears on channels 0 and 1, the rest already cleared.
    block.process(rig.audio);
    EXPECT_GT(block.rms(0) + block.rms(1), 0.0);
    for (int c = 2; c < 18; ++c)
        EXPECT_EQ(block.rms(c), 0.0) << "channel " << c;
}

// Blocks that must leave exactly as they came.
TEST(ControlAudio, BlocksPassBitIdenticalBeforePreparationAndWithoutDecoding)
{
    struct Case {
        const char* name;
        bool prepare;
        bool decode;
    };
    // Each case withholds just one condition: the first allows decoding but was never prepared,
    // the second is prepared but has decoding switched off.
    for (const Case& c : { Case { "before any preparation", false, true }, Case { "decoding off", true, false } }) {
        SCOPED_TRACE(c.name);
        ControlRig rig;
        if (c.prepare)
            ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);
        else
            (void)rig.client.initialise(48000.0f, 512); // the shell's objects, but no preparation
        Block block(16, 512);
        Noise noise;
        BlockSettings settings;
        settings.decodeBinaural = c.decode;
        for (int k = 0; k < 3; ++k) {
            planeWave(block, noise, 40.0, 10.0);
            // A copy is needed because process writes into the block's own samples. The comparison
            // has no tolerance, so even a gain very close to 1 would fail.
            const auto before = block.samples;
            block.process(rig.audio, settings);
            EXPECT_EQ(block.samples, before);
        }
    }
}

TEST(ControlAudio, LoudnessSmoothingRisesAtOnceAndFallsSlowly)
{
    struct Case {
        float published, measured, expected;
    };
    // A rise takes the measured value whole. A fall to silence keeps 0.975 of the old value, so
    // 0.5 becomes 0.4875. From 0.003 the same step would give 0.002925, but so small a value is
    // expected to stay where it is.
    for (const Case& c : { Case { 0.5f, 0.8f, 0.8f }, Case { 0.5f, 0.0f, 0.4875f }, Case { 0.003f, 0.0f, 0.003f },
                           Case { 0.5f, 0.5f, 0.5f } }) {
        SCOPED_TRACE(::testing::Message() << c.published << " -> " << c.measured);
        EXPECT_FLOAT_EQ(smoothLoudness(c.published, c.measured), c.expected);
    }
    // Block after block a fall shrinks by 0.975.
    float value = 0.5f;
    // Each result is fed back as the published value, so ten silent blocks leave 0.5 * 0.975^10,
    // about 0.388. The tolerance covers float rounding gathered over the ten steps.
    for (int k = 0; k < 10; ++k)
        value = smoothLoudness(value, 0.0f);
    EXPECT_NEAR(value, 0.5 * std::pow(0.975, 10), 1e-6);
}

TEST(ControlAudio, LoudnessThatIsNotANumberPublishesZero)
{
    // A NaN never compares equal, so exact equality also proves that none comes out. The result is
    // 0, not the 0.4875 that a measured silence would give.
    EXPECT_EQ(smoothLoudness(0.5f, std::nanf("")), 0.0f);
    EXPECT_EQ(smoothLoudness(std::nanf(""), 0.25f), 0.25f) << "a measurement replaces a published NaN";
}

TEST(ControlAudio, LoudestDirectionIsTheVertexNearestThePlaneWave)
{
    ControlRig rig;
    ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);
    // An analysis of our own gives the vertices independently of the rig.
    ZEV::CoreError error = ZEV::CoreError::UnknownError;
    // Uses the same 42-point layout that the table is indexed by, so vertex i here can be compared
    // with table entry i.
    const auto vertices = ZEV::CreateAmbiAnalysisUPtr(error, 48000, 512, ZEV::AmbisonicsFormat::AmbiX3rd,
                                                      ZEV::SpeakerConfiguration::Icosahedron42);
    ASSERT_NE(vertices, nullptr);
    ASSERT_EQ(vertices->getNumVertices(), 42);

    struct Direction {
        double azimuth, elevation;
    };
    for (const Direction& d : { Direction { 30.0, 20.0 }, Direction { -120.0, -35.0 }, Direction { 170.0, 60.0 } }) {
        SCOPED_TRACE(::testing::Message() << d.azimuth << ", " << d.elevation);
        // ambiX (X, Y, Z) is the engine's (-Y, Z, X).
        const double az = d.azimuth * kPi / 180.0, el = d.elevation * kPi / 180.0;
        // The product below applies the axis change term by term. Straight left, ambiX (0, 1, 0),
        // is (-1, 0, 0) for the engine, so a vertex there scores 1. az3 is the Z component, as az
        // already names the azimuth.
        const double ax = std::cos(el) * std::cos(az), ay = std::cos(el) * std::sin(az), az3 = std::sin(el);
        int nearest = 0;
        // Lower than any product of two unit vectors, which is at least -1, so the first vertex is
        // always accepted as a start.
        double best = -2.0;
        for (int i = 0; i < 42; ++i) {
            const auto v = vertices->getVertexCoords(i);
            const double dot = -ay * v.x + az3 * v.y + ax * v.z;
            if (dot > best) {
                best = dot;
                nearest = i;
            }
        }
        Block block(16, 512);
        Noise noise;
        // The rig is shared by the three directions and not prepared again between them, so these
        // blocks follow straight on the previous direction's. The table is read only after twelve
        // of them.
        for (int k = 0; k < 12; ++k) {
            planeWave(block, noise, d.azimuth, d.elevation);
            block.process(rig.audio);
        }
        int loudest = 0;
        for (int i = 1; i < 42; ++i)
            if (rig.table.getRMS(i) > rig.table.getRMS(loudest))
                loudest = i;
        EXPECT_EQ(loudest, nearest);
    }
}

TEST(ControlAudio, DirectionsArePublishedOnceAsAzimuthElevationDistance)
{
    ControlRig rig;
    ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);
    ZEV::CoreError error = ZEV::CoreError::UnknownError;
    const auto vertices = ZEV::CreateAmbiAnalysisUPtr(error, 48000, 512, ZEV::AmbisonicsFormat::AmbiX3rd,
                                                      ZEV::SpeakerConfiguration::Icosahedron42);
    ASSERT_NE(vertices, nullptr);
    for (int i = 0; i < 42; ++i) {
        const auto v = vertices->getVertexCoords(i);
        const auto p = rig.table.getRMSPos(i);
        // The engine has x to the right and z to the front, so azimuth grows towards the right: a
        // vertex at (1, 0, 0) is expected at azimuth 90, elevation 0.
        EXPECT_NEAR(p.azimuth, std::atan2(v.x, v.z) * 180.0 / kPi, 1e-3) << i;
        EXPECT_NEAR(p.elevation, std::atan2(v.y, std::hypot(v.x, v.z)) * 180.0 / kPi, 1e-3) << i;
        EXPECT_NEAR(p.distance, 1.0, 1e-4) << i;
    }
    // Someone else writes a direction; a second effective preparation does not publish again.
    rig.table.setRMSPosition(0, ZEV::Aed { 1.0f, 2.0f, 3.0f });
    // The channel count has to change here. Preparing 16 channels again would return Unchanged,
    // and the surviving marker would then say nothing about a preparation that rebuilds.
    ASSERT_EQ(rig.prepare(9, 512), ControlAudio::Prepared::SecondOrder);
    EXPECT_EQ(rig.table.getRMSPos(0).azimuth, 1.0f);
}

TEST(ControlAudio, SamePreparationKeepsEverything)
{
    ControlRig rig;
    // The order of the calls matters, as each result depends on the preparation before it: only
    // the immediate repeat is Unchanged, and going to 9 channels takes third order away again.
    ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);
    EXPECT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::Unchanged);
    EXPECT_EQ(rig.prepare(9, 512), ControlAudio::Prepared::SecondOrder);
    EXPECT_EQ(rig.audio.getNumAmbiChannels(), 9);
    EXPECT_FALSE(rig.audio.canDecodeThirdOrder());
    EXPECT_EQ(rig.prepare(4, 512), ControlAudio::Prepared::NoFormat);
}

// Another instance's preparation raises the shell's block size: blocks of
// the new size must not reach objects built for the old one.
TEST(ControlAudio, LongerBlocksWaitForTheNextPreparation)
{
    ControlRig rig;
    ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);
    const int built = rig.audio.getCapacity();
    ASSERT_EQ(built, 4096) << "the shell's block size, at least 4096";

    ZEV::PluginShellClient other(ZEV::PluginShell::get());
    (void)other.initialise(48000.0f, 8192);
    // The other client's call reaches this rig through its shell callback, so the reported shell
    // size moves to 8192 at once, while the capacity stays at what the last preparation built.
    EXPECT_EQ(rig.audio.getShellBlockSize(), 8192);
    EXPECT_EQ(rig.audio.getCapacity(), built);

    Block block(16, 8192);
    Noise noise;
    planeWave(block, noise, 90.0, 0.0);
    const auto before = block.samples;
    block.process(rig.audio);
    EXPECT_EQ(block.samples, before) << "passes untouched";

    // Same channels and rate; only the shell's block size differs from the built one.
    EXPECT_EQ(rig.prepare(16, 8192), ControlAudio::Prepared::ThirdOrder) << "rebuilt for the shell's size";
    EXPECT_EQ(rig.audio.getCapacity(), 8192);
    // The earlier call left the block as it was, so it still holds the raw plane wave and can be
    // rendered now and compared with the same copy.
    block.process(rig.audio);
    EXPECT_NE(block.samples, before) << "rendered now";
    EXPECT_GT(block.rms(0), 0.0);
}

TEST(ControlAudio, BlocksAllocateNothing)
{
    ControlRig rig;
    ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);
    Block block(16, 512);
    Noise noise;
    planeWave(block, noise, 10.0, 0.0);
    block.process(rig.audio); // first block outside the count
    BlockSettings focused;
    focused.focus.enabled = true;
    focused.focus.levelDb = -12.0f;
    focused.rendererOrder = 1;
    // Counting starts here, so the rig, the block and both kinds of settings have to be set up and
    // used as far as needed before this line.
    const ZEVTest::AllocationScope scope;
    for (int k = 0; k < 8; ++k) {
        rig.audio.setListenerQuat(ZEV::ZvQuat { 0.0f, 0.7071f, 0.0f, 0.7071f });
        // Odd rounds use focus and renderer order 1, even rounds the defaults, so switching
        // between the two settings from block to block is counted too.
        block.process(rig.audio, k % 2 ? focused : BlockSettings {});
    }
    EXPECT_EQ(scope.count(), 0);
}

TEST(ControlAudio, RoomRecordCarriesTheRoomParameters)
{
    ZEV::Audio::RoomSettings room;
    room.hf = 0.8f;
    room.ampDb = -96.0f;
    const auto p = ZEV::Audio::makeRoomProperties(room);
    EXPECT_FLOAT_EQ(p.hfCutLevel, 0.8f);
    // The level is an amplitude gain, 10^(dB / 20): -96 dB gives 10^-4.8, about 1.585e-5.
    EXPECT_NEAR(p.reflectionLevel, 1.585e-5, 1e-8);
    for (float level : { p.levelSurface0, p.levelSurface1, p.levelSurface2, p.levelSurface3, p.levelSurface4,
                         p.levelSurface5 })
        EXPECT_EQ(level, 1.0f);
    // The test sets neither this distance nor the occlusion level, so both checks pin values that
    // hold without any choice by the caller.
    EXPECT_EQ(p.detectionDistance, 10.0f);
    EXPECT_FLOAT_EQ(p.occlusionLevel, 0.3f);
    room.ampDb = 6.0f;
    // Positive levels are not clamped to 1: 6 dB gives 10^0.3, about 1.9953.
    EXPECT_NEAR(ZEV::Audio::makeRoomProperties(room).reflectionLevel, 1.9953, 1e-4);
}

} // namespace

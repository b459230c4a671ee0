// What a host sees of Helmix's parameters: nine in a fixed order (the index
// is their VST3 and LV2 identity), and the processor's own eight.
#include "HelmixRig.h"

#include "control/ControlParameters.h"

namespace {

using namespace HelmixTest;

// Built with fromUTF8 because JUCE's String constructor for plain char pointers expects ASCII
// only.
const juce::String kDegrees = juce::String::fromUTF8("\xc2\xb0");

TEST(HelmixParameters, NineHostParametersInHostOrder)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    struct Row {
        const char* name;
        juce::String unit;
        double minimum, maximum, normalisedDefault;
        bool automatable;
    };
    // The defaults are given as the host sees them, (default - minimum) / (maximum - minimum). A
    // room height of 12 m is 11 / 79, a room amp of 0 dB is 96 / 102, and 0 degrees in -180 to 180
    // is 0.5. The row order is the host's index order, so a row moved here would stand for a
    // changed identity.
    const Row rows[] = {
        { "Room Height", " m", 1, 80, 11.0 / 79.0, true },
        { "Room Length", " m", 1, 80, 19.0 / 79.0, true },
        { "Room Width", " m", 1, 80, 17.0 / 79.0, true },
        { "Room Amp", " dB", -96, 6, 96.0 / 102.0, true },
        { "Room HF", "", 0, 1, 0.8, true },
        { "Listener Roll", kDegrees, -180, 180, 0.5, true },
        { "Listener Pitch", kDegrees, -180, 180, 0.5, true },
        { "Listener Yaw", kDegrees, -180, 180, 0.5, true },
        { "Focus Level", " dB", -24, 0, 1.0, false },
    };
    const auto& parameters = helmix->getParameters();
    // Fatal on a mismatch, as the loop indexes the host's list by the same nine rows.
    ASSERT_EQ(parameters.size(), 9);
    for (int i = 0; i < 9; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        auto* p = helmix->getAudioParameter(i);
        ASSERT_NE(p, nullptr);
        // The same object, not merely an equal one: the processor's index and the host's index
        // must lead to one parameter.
        EXPECT_EQ(parameters[i], p);
        EXPECT_EQ(p->getName(100), row.name);
        EXPECT_EQ(p->getLabel(), row.unit);
        EXPECT_EQ(p->getSettings().minValue, row.minimum);
        EXPECT_EQ(p->getSettings().maxValue, row.maximum);
        EXPECT_NEAR(p->getDefaultValue(), row.normalisedDefault, 1e-6);
        // A new processor starts at its defaults, with no value carried over from an earlier one.
        EXPECT_NEAR(p->getValue(), row.normalisedDefault, 1e-6);
        EXPECT_EQ(p->isAutomatable(), row.automatable);
        EXPECT_FALSE(p->isDiscrete());
        EXPECT_EQ(p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        // The ID is made from the index, so "p0" is Room Height and "p8" Focus Level.
        EXPECT_EQ(p->getParameterID(), "p" + juce::String(i));
    }
    // The first index past the end and a negative one both give null, so callers have to check the
    // pointer.
    EXPECT_EQ(helmix->getAudioParameter(9), nullptr);
    EXPECT_EQ(helmix->getAudioParameter(-1), nullptr);
}

TEST(HelmixParameters, OwnParametersAreNotTheHostsAndStartAtTheirDefaults)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    struct Row {
        ZEV::AudioParameter* parameter;
        const char* name;
        juce::String unit;
        double value;
    };
    // Values here are in the parameter's own unit, degrees or 0 and 1 for a switch, not normalised
    // as in the host's table.
    const Row rows[] = {
        { &helmix->getFocusSize(), "Focus Size", kDegrees, 90 },
        { &helmix->getFocusAzimuth(), "Focus Azimuth", kDegrees, 0 },
        { &helmix->getFocusElevation(), "Focus Elevation", kDegrees, 0 },
        { &helmix->getFocusEnabled(), "MIX FOCUS", "", 0 },
        { &helmix->getFocusFollowHead(), "Follow Head", "", 1 },
        { &helmix->getGetFromVideo(), "GET FROM VIDEO", "", 1 },
        { &helmix->getSendTimecode(), "Send Timecode", "", 1 },
        { &helmix->getDecodeBinaural(), "Decode Binaural", "", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.parameter->getName(100), row.name);
        EXPECT_EQ(row.parameter->getLabel(), row.unit);
        EXPECT_EQ(row.parameter->getDenormalisedValue(), row.value);
        EXPECT_FALSE(row.parameter->isAutomatable());
        // These are reached through the processor's getters alone. One that slipped into the
        // host's list would break the count of nine above and could move the indices.
        EXPECT_FALSE(helmix->getParameters().contains(row.parameter));
    }
    // With 90 as the other end, 0 degrees lies at 0.5, the value the saved state holds by default.
    EXPECT_EQ(helmix->getFocusElevation().getSettings().minValue, -90.0);
}

TEST(HelmixParameters, TitlesAndInfoLines)
{
    EXPECT_EQ(ZEV::kRoomTitle.name, "GLOBAL ROOM");
    EXPECT_EQ(ZEV::kSettingsTitle.name, "SETTINGS");
    EXPECT_EQ(ZEV::kOffFocusLevelForSdk.name, "Level For SDK");
    EXPECT_EQ(ZEV::kFrameOffsetSeconds.name, "Frame Delay Seconds");
    EXPECT_EQ(ZEV::kFrameOffset.name, "Frame Delay");
    // The lowest signed 32-bit integer, so negative offsets are in range.
    EXPECT_EQ(ZEV::kFrameOffset.minValue, -2147483648.0);
    EXPECT_EQ(ZEV::kMixFocusInfoLine1, "Focus effects are not baked into the mix. These parameters");
    EXPECT_EQ(ZEV::kMixFocusInfoLine2, "can be controlled from your app in real-time.");
    EXPECT_EQ(ZEV::kMetreUnit, " m");
    // The cast matters where char is signed: the byte then compares as -62, and a plain 0xc2 would
    // be 194 and never match.
    EXPECT_EQ(ZEV::kDegreesChar.toRawUTF8()[0], char(0xc2));
}

} // namespace

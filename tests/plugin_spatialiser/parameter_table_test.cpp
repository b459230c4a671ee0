// Pannora's 133 host parameters: the index is each one's VST3/LV2 identity,
// so names, ranges, defaults, steps and order are checked against a table
// written out by hand from the product's parameter list.
#include "TestHost.h"

#include <string>
#include <vector>

namespace {

constexpr int kDefaultSteps = 0x7fffffff; // juce::AudioProcessor::getDefaultNumParameterSteps()

// What a host can see of one parameter. The range and default are in the parameter's own units,
// not normalised.
struct Row {
    std::string name;
    double min, max, def;
    int steps;
    // A toggle must show "On" at its top value, and a parameter that is not a toggle must not.
    bool toggle;
};

// One source's 18 parameters, in source order.
const std::vector<Row> kSourceRows = {
    { "Azimuth", -180, 180, 0, kDefaultSteps, false },
    { "Elevation", -90, 90, 0, kDefaultSteps, false },
    { "Distance", 1.0000000116860974e-7, 60, 1, kDefaultSteps, false },
    { "Minimum Distance", 0.1, 20, 1, kDefaultSteps, false },
    { "Maximum Distance", 1, 1000, 1000, kDefaultSteps, false },
    { "Distance Factor", 0.01, 10, 1, kDefaultSteps, false },
    { "Doppler Level", 0.1, 1, 0.1, kDefaultSteps, false },
    { "Toggle Attenuation", 0, 1, 1, 2, true },
    { "Toggle Room", 0, 1, 0, 2, true },
    { "Toggle Doppler", 0, 1, 0, 2, true },
    { "Spread", 0.1, 1, 0.1, kDefaultSteps, false },
    { "Reflection Order", 1, 3, 1, 3, false },
    { "Reflection Level", -96, 6, 0, kDefaultSteps, false },
    { "Directional Toggle", 0, 1, 0, 2, true },
    { "Directional Source Yaw", -180, 180, 0, kDefaultSteps, false },
    { "Directional Source Pitch", -180, 180, 0, kDefaultSteps, false },
    { "Directional Effect Level", 0, 1, 0.2, kDefaultSteps, false },
    { "Directional Coverage Angle", 0, 360, 150.01, kDefaultSteps, false },
};

const Row kUnused { "unused", 0, 1, 0, kDefaultSteps, false };
const Row kAmbiPitch { "Ambi Rotation Pitch", -180, 180, 0, kDefaultSteps, false };
const Row kAmbiRoll { "Ambi Rotation Roll", -180, 180, 0, kDefaultSteps, false };
const Row kAmbiYaw { "Ambi Rotation Yaw", -180, 180, 0, kDefaultSteps, false };
const Row kAmbiEnvelopment { "Ambi Envelopment", 0, 1, 0.1, kDefaultSteps, false };

// The source is counted from 0 but named from 1, so source 6 gives "S07: Azimuth". The fixed "S0"
// in front suits numbers of one digit, which covers the seven sources.
Row sourceRow(int source, int index)
{
    // This is a copy, so the prefix does not end up in the shared table.
    Row row = kSourceRows[static_cast<size_t>(index)];
    row.name = "S0" + std::to_string(source + 1) + ": " + row.name;
    return row;
}

// The host order as the product's table states it.
std::vector<Row> expectedHostOrder()
{
    // The order is built in three parts: 20 rows for the first source and the shared parameters, 6
    // * 13 = 78 for the main parameters of the other six sources, and 7 * 5 = 35 for the
    // directional ones. That makes 133, and the second and third parts begin at 20 and 98.
    std::vector<Row> rows;
    for (int p = 0; p <= 9; ++p)
        rows.push_back(sourceRow(0, p)); // 0..9
    rows.push_back(kUnused); // 10
    rows.push_back(kAmbiPitch); // 11
    rows.push_back(kAmbiRoll); // 12
    rows.push_back(kAmbiYaw); // 13
    rows.push_back(sourceRow(0, 10)); // 14
    rows.push_back(kAmbiEnvelopment); // 15
    rows.push_back(sourceRow(0, 11)); // 16
    rows.push_back(sourceRow(0, 12)); // 17
    rows.push_back(kUnused); // 18
    rows.push_back(kUnused); // 19
    // Parameters 0 to 12 of a source stay together here. Azimuth of source 6 is at 20 + 13 * 5 =
    // 85.
    for (int i = 1; i <= 6; ++i) // 20 + 13(i - 1) ..
        for (int p = 0; p <= 12; ++p)
            rows.push_back(sourceRow(i, p));
    // The directional parameters come last for each source, including the first. They are not next
    // to the source's other parameters: source 6 has 128 to 132.
    for (int i = 0; i <= 6; ++i) // 98 + 5i ..
        for (int p = 13; p <= 17; ++p)
            rows.push_back(sourceRow(i, p));
    return rows;
}

} // namespace

TEST(ParameterTable, HostOrderNamesRangesDefaultsAndSteps)
{
    ZEV::Audio::ZEVSpatialiser processor;
    auto const expected = expectedHostOrder();
    // Both sizes are asserted, not just expected, because the loop below indexes up to 132 in each
    // list.
    ASSERT_EQ(expected.size(), 133u);
    ASSERT_EQ(processor.getParameters().size(), 133);
    for (int index = 0; index < 133; ++index) {
        SCOPED_TRACE("host index " + std::to_string(index));
        auto const& row = expected[static_cast<size_t>(index)];
        auto* parameter = ZEVTest::parameterAt(processor, index);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getName(100).toStdString(), row.name);
        auto const settings = parameter->getSettings();
        EXPECT_DOUBLE_EQ(settings.minValue, row.min);
        EXPECT_DOUBLE_EQ(settings.maxValue, row.max);
        // The tolerance grows with the range, since one fixed figure would not suit both a span of
        // 0.9 and one of 999. For azimuth it is 360 * 1e-9 = 3.6e-7.
        EXPECT_NEAR(parameter->getDenormalisedValue(), row.def, 1e-9 * (row.max - row.min));
        // The constant in the table serves as a marker and is replaced by JUCE's own answer, so
        // the test does not depend on the two being equal.
        int const steps = row.steps == kDefaultSteps ? juce::AudioProcessor::getDefaultNumParameterSteps() : row.steps;
        EXPECT_EQ(parameter->getNumSteps(), steps);
        // Comparing two truth values checks both directions at once: a toggle without "On" fails,
        // and so does a range parameter that shows it.
        EXPECT_EQ(parameter->getText(1.0f, 100) == "On", row.toggle);
        EXPECT_TRUE(parameter->isAutomatable());
    }
}

TEST(ParameterTable, SpotChecksAndUiKeys)
{
    ZEV::Audio::ZEVSpatialiser processor;
    auto name = [&](int index) { return ZEVTest::parameterAt(processor, index)->getName(100).toStdString(); };
    // These indexes are written out by hand, so they also guard against a mistake in
    // expectedHostOrder. The last one is 98 + 5 * 6 + 4 = 132.
    EXPECT_EQ(name(14), "S01: Spread");
    EXPECT_EQ(name(98), "S01: Directional Toggle");
    EXPECT_EQ(name(132), "S07: Directional Coverage Angle");
    for (int index : { 10, 18, 19 })
        EXPECT_EQ(name(index), "unused");
    // Widgets keep the descriptions' own names.
    EXPECT_EQ(processor.getAudioSource(0).getParameter(ZEV::Audio::Source::ToggleAttenuation)->getSettings().name,
              "ATTENUATION");
    // A source has parameters 0 to 17, so 18 is the first index past the end and must give a null
    // pointer.
    EXPECT_EQ(processor.getAudioSource(0).getParameter(18), nullptr);

    // Sources are counted from 0, so this is the one named S07 to the host.
    auto& last = processor.getAudioSource(6);
    EXPECT_EQ(last.getParameter(ZEV::Audio::Source::Azimuth)->uiId, 23);
    EXPECT_EQ(last.getParameter(ZEV::Audio::Source::Elevation)->uiId, 24);
    EXPECT_EQ(last.getParameter(ZEV::Audio::Source::Distance)->uiId, 25);
    EXPECT_EQ(processor.getAudioSource(0).getParameter(ZEV::Audio::Source::Spread)->uiId, 0xffff);
}

TEST(ParameterTable, ProgramsAndName)
{
    ZEV::Audio::ZEVSpatialiser processor;
    EXPECT_EQ(processor.getName(), "Pannora");
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
}

/*
 * Checks which input formats the selector offers for a given bus, and how a choice travels between
 * the combo and the processor. Rows are compared as strings of 'y' and '.', one character per
 * item. The last test covers arranging, which uses the chosen input type to place the sources at
 * speaker positions.
 */
#include "editor_test_support.h"

#include "spatialiser/editor/InputCombo.h"

namespace {

using namespace editor_test;

// Enabled items, by selector row (uiIndex): L R M FuMa aX1 St 4.0 5.0 6.0 7.0 2nd 3rd.
std::string enabledRows(ZEV::InputCombo& combo)
{
    // Item ids are the row plus 1, since JUCE keeps id 0 for "nothing selected"; character 0 of
    // the result is therefore id 1.
    std::string rows;
    for (int id = 1; id <= 12; ++id)
        rows += combo.isItemEnabled(id) ? 'y' : '.';
    return rows;
}

TEST(InputCombo, ItemsFollowTheChannelCount)
{
    // A row is enabled once the bus has the channels it needs. Four channels allow both
    // first-order formats and 4.0 but not 5.0; second order needs 3 x 3 = 9 channels and third
    // order 4 x 4 = 16.
    struct Case {
        int channels;
        const char* rows;
    };
    // Rows in selector order: Left Right Mixdown FuMa ambiX1 Stereo 4.0 5.0 6.0 7.0 2nd 3rd.
    Case const cases[] = {
        { 1, "y..........." }, { 2, "yyy..y......" }, { 3, "yyy..y......" }, { 4, "yyyyyyy....." },
        { 5, "yyyyyyyy...." }, { 6, "yyyyyyyyy..." }, { 7, "yyyyyyyyyy.." }, { 9, "yyyyyyyyyyy." },
        { 16, "yyyyyyyyyyyy" },
    };
    for (auto const& c : cases) {
        auto processor = makeSpatialiser(c.channels);
        ZEV::InputCombo combo(processor->getTotalNumInputChannels(), *processor);
        EXPECT_EQ(enabledRows(combo), c.rows) << c.channels << " channels";
        // With one channel there is no left or right, so the first row is renamed.
        EXPECT_EQ(combo.getItemText(0), c.channels == 1 ? "Mono" : "Left");
    }
}

TEST(InputCombo, AaxAmbisonicBusOffersOnlyBFormat)
{
    struct Case {
        int order;
        const char* rows;
    };
    for (Case c : { Case { 1, "...yy......." }, Case { 2, "...yy.....y." }, Case { 3, "...yy.....yy" } }) {
        // The wrapper type is taken up when a processor is constructed. It is set just before and
        // put back right after, so processors made by later tests do not count as AAX.
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AAX);
        auto processor = std::make_unique<ZEV::Audio::ZEVSpatialiser>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(juce::AudioChannelSet::ambisonic(c.order));
        // Inputs of order 1 and 2 use a second-order output; only a third-order input is paired
        // with a third-order one.
        layout.outputBuses.add(juce::AudioChannelSet::ambisonic(c.order == 3 ? 3 : 2));
        ASSERT_TRUE(processor->setBusesLayout(layout));
        ZEV::InputCombo combo(processor->getTotalNumInputChannels(), *processor);
        EXPECT_EQ(enabledRows(combo), c.rows) << "order " << c.order;
    }
}

TEST(InputCombo, ChoosingAnItemSetsTheInputType)
{
    auto processor = makeSpatialiser(8);
    ZEV::InputCombo combo(8, *processor);
    combo.setSelectedId(10, juce::sendNotificationSync); // "7.0"
    EXPECT_EQ(processor->getInputType(), ZEV::SevenPointZero);
    combo.setSelectedId(5, juce::sendNotificationSync); // first-order ambiX sits in row 4
    EXPECT_EQ(processor->getInputType(), ZEV::BFormatAmbiX1st);
    processor->setInputType(ZEV::Stereo);
    combo.updateUiFromProcessor();
    // Updating from the processor only moves the selection. The next check makes sure it did not
    // write a different type back.
    EXPECT_EQ(combo.getSelectedId(), 6);
    EXPECT_EQ(processor->getInputType(), ZEV::Stereo);
    // No row stands for 42, so the combo shows no selection instead of keeping the old one.
    processor->setInputType(42);
    combo.updateUiFromProcessor();
    EXPECT_EQ(combo.getSelectedId(), 0);
}

TEST(Arrange, PutsTheSourcesOnTheLayout)
{
    auto processor = makeSpatialiser(7);
    using S = ZEV::Audio::Source;
    // Sources 5 and 6 lie beyond the five of a 5.0 bed. They get distinctive values here so that
    // the end of this part can prove arranging left them alone.
    setParam(*processor, 5, S::Azimuth, 77.0f);
    setParam(*processor, 6, S::Distance, 9.0f);
    processor->setInputType(ZEV::FivePointZero);
    processor->arrangeSourcesAsVirtualSpeakers();
    float const expected[] = { -30.0f, 0.0f, 30.0f, -110.0f, 110.0f };
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(param(*processor, i, S::Azimuth), expected[i], 1e-4);
        EXPECT_NEAR(param(*processor, i, S::Elevation), 0.0f, 1e-4);
        EXPECT_NEAR(param(*processor, i, S::Distance), 1.0f, 1e-6);
    }
    EXPECT_NEAR(param(*processor, 5, S::Azimuth), 77.0f, 1e-4);
    EXPECT_NEAR(param(*processor, 6, S::Distance), 9.0f, 1e-4);

    // The B-format types have no speaker positions, so arranging must leave source 0 at 12 degrees
    // rather than reset it.
    setParam(*processor, 0, S::Azimuth, 12.0f);
    processor->setInputType(ZEV::BFormatAmbiX1st);
    processor->arrangeSourcesAsVirtualSpeakers();
    EXPECT_NEAR(param(*processor, 0, S::Azimuth), 12.0f, 1e-4);
    EXPECT_TRUE(processor->getVirtualSpeakerPositions(ZEV::BFormatAmbiX3rd).empty());
    EXPECT_EQ(processor->getVirtualSpeakerPositions(ZEV::SevenPointZero).size(), 7u);
}

} // namespace

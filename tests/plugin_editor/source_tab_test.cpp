/*
 * Drives the source tab without an on-screen editor: each test changes the processor, asks the tab
 * to refresh and then reads the tab's widgets. The selected source goes both ways, from the tab to
 * the processor at once and from the processor to the tab at a refresh. The accent colour belongs
 * to the default look and feel, which all tests in the process share.
 */
#include "editor_test_support.h"

#include "framework/widgets/LookAndFeel.h"
#include "spatialiser/editor/SourceTab.h"

namespace {

using namespace editor_test;
using S = ZEV::Audio::Source;

juce::Colour accent() { return juce::LookAndFeel::getDefaultLookAndFeel().findColour(ZEV::LookAndFeel::accentColourId); }

class SourceTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        processor = makeSpatialiser(7);
        tab = std::make_unique<ZEV::SourceTab>(7);
        tab->setBounds(0, 0, 330, 803);
        tab->bindToProcessor(*processor);
    }
    // Declared before the tab, so it is destroyed after the tab that is bound to it.
    std::unique_ptr<ZEV::Audio::ZEVSpatialiser> processor;
    std::unique_ptr<ZEV::SourceTab> tab;
};

TEST_F(SourceTabTest, TabCountFollowsTheInputType)
{
    struct Case {
        ZEV::InputTypes type;
        int tabs;
        bool ambisonicOnly;
    };
    // The last two cases both have one tab, so there the cards must change although the tab count
    // does not.
    Case const cases[] = { { ZEV::FivePointZero, 5, false }, { ZEV::Mixdown, 1, false }, { ZEV::Stereo, 2, false },
                           { ZEV::BFormatAmbiX2nd, 1, true }, { ZEV::SevenPointZero, 7, false },
                           { ZEV::Quad, 4, false }, { ZEV::SixPointZero, 6, false }, { ZEV::Left, 1, false },
                           { ZEV::BFormatFuMa1st, 1, true } };
    for (auto const& c : cases) {
        processor->setInputType(c.type);
        tab->updateUiFromParamsAndProcessor();
        EXPECT_EQ(tab->getNumTabs(), c.tabs) << "type " << c.type;
        auto& page = tab->getPage(0);
        EXPECT_EQ(page.getBFormatCard().isVisible(), c.ambisonicOnly) << "type " << c.type;
        for (auto* card : page.getCards())
            EXPECT_EQ(card->isVisible(), !c.ambisonicOnly);
    }
}

TEST_F(SourceTabTest, SelectingATabSelectsTheSourceAndItsColour)
{
    processor->setInputType(ZEV::SevenPointZero);
    tab->updateUiFromParamsAndProcessor();
    // Covers both ends of the seven tabs, and each step moves to a different tab.
    for (int index : { 2, 6, 0, 4 }) {
        tab->setCurrentTabIndex(index);
        EXPECT_EQ(processor->selectedSource.load(), index);
        EXPECT_EQ(accent(), ZEV::Colours::Palette[(size_t)index]);
    }
    // A puck selected in a panner becomes the current tab at the next refresh.
    processor->selectedSource.store(3);
    tab->updateUiFromParamsAndProcessor();
    EXPECT_EQ(tab->getCurrentTabIndex(), 3);
    EXPECT_EQ(accent(), ZEV::Colours::Palette[3]);
    // A new tab count starts again at tab 1.
    processor->setInputType(ZEV::Stereo);
    tab->updateUiFromParamsAndProcessor();
    EXPECT_EQ(tab->getCurrentTabIndex(), 0);
    // The 3 stored above would lie outside a stereo input's two sources, so the processor's
    // selection must be reset along with the tab.
    EXPECT_EQ(processor->selectedSource.load(), 0);
    EXPECT_EQ(accent(), ZEV::Colours::Palette[0]);
}

TEST_F(SourceTabTest, ToggleEnablesItsCard)
{
    processor->setInputType(ZEV::Stereo);
    auto& page = tab->getPage(1);
    // Off, on and off again, so that both directions of the change are seen.
    for (bool on : { false, true, false }) {
        processor->getAudioSource(1).getParameter(S::ToggleRoom)->setDenormalisedValue(on ? 1.0f : 0.0f, false);
        tab->updateUiFromParamsAndProcessor();
        EXPECT_EQ(page.getRoomLevelSlider().isEnabled(), on);
        EXPECT_EQ(page.getRoomOrderSlider().isEnabled(), on);
    }
}

TEST_F(SourceTabTest, RoomCardReachesThePageBottom)
{
    processor->setInputType(ZEV::Stereo);
    tab->updateUiFromParamsAndProcessor();
    // The page first grows and then shrinks: the last card must give height back as well as take
    // it.
    for (int height : { 803, 1200, 700 }) {
        tab->setSize(330, height);
        auto& page = tab->getPage(0);
        auto* room = page.getCards().back();
        EXPECT_EQ(room->getBottom(), page.getHeight()) << height;
        auto const& cards = page.getCards();
        for (size_t i = 1; i < cards.size(); ++i)
            EXPECT_EQ(cards[i]->getY(), cards[i - 1]->getBottom() + 15);
    }
}

TEST_F(SourceTabTest, WidgetsShowTheirSourcesValues)
{
    processor->setInputType(ZEV::Stereo);
    setParam(*processor, 1, S::Azimuth, 45.0f);
    tab->updateUiFromParamsAndProcessor();
    // Takes a new picture at each call; page 1 belongs to source 1, the one whose azimuth changes.
    auto snapshotPage = [this] { return gui_test::snapshot(tab->getPage(1)); };
    auto const before = snapshotPage();
    setParam(*processor, 1, S::Azimuth, -120.0f);
    tab->updateUiFromParamsAndProcessor();
    EXPECT_FALSE(gui_test::samePixels(before, snapshotPage()));
}

} // namespace

// The bar meter: its artwork and colours, the scale, how the bar follows a
// level, and the clip lamp.
#include "meter_test_support.h"

#include "mix-loudness/MeterAxis.h"
#include "mix-loudness/MeterBar.h"
#include "mix-loudness/MeterConfiguration.h"
#include "mix-loudness/VerticalBarMeter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZEV;
using meter_test::kInf;
using meter_test::kNaN;

// Rows of column x whose colour is the given one, as runs [first, last].
std::vector<std::pair<int, int>> runsOf(const juce::Image& image, int x, juce::Colour colour, int tolerance = 6)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < image.getHeight(); ++y) {
        if (!gui_test::near(image.getPixelAt(x, y), colour, tolerance))
            continue;
        // A matching row directly below the last run extends it, and a gap starts a new one: rows
        // 3, 4, 5 and 9 give [3, 5] and [9, 9].
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.push_back({ y, y });
    }
    return runs;
}

// Counts the sub-paths, then probes points at x 10. Segments repeat every 7.982 from 0.768, so the
// one with index 31 starts at 248.21 and the probe 3 below that must hit it.
TEST(BarArtwork, ThirtyFourRectanglesWithNonZeroWinding)
{
    auto const path = makeMeterBarArtwork();
    EXPECT_TRUE(path.isUsingNonZeroWinding());
    int closed = 0, starts = 0;
    for (juce::Path::Iterator it(path); it.next();) {
        closed += it.elementType == juce::Path::Iterator::closePath ? 1 : 0;
        starts += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    }
    EXPECT_EQ(closed, 34);
    EXPECT_EQ(starts, 34);
    auto const bounds = path.getBounds();
    EXPECT_NEAR(bounds.getX(), 0.461f, 1e-4f);
    EXPECT_NEAR(bounds.getRight(), 23.512f, 1e-4f);
    EXPECT_NEAR(bounds.getY(), 0.768f, 1e-4f);
    EXPECT_NEAR(bounds.getBottom(), 272.0f, 1e-4f);
    // Inside the segments, between them, and the last two segments.
    EXPECT_TRUE(path.contains(10.0f, 4.0f));
    EXPECT_FALSE(path.contains(10.0f, 7.9f));
    EXPECT_TRUE(path.contains(10.0f, 0.768f + 7.982f * 31 + 3.0f));
    EXPECT_FALSE(path.contains(10.0f, 255.5f));
    EXPECT_TRUE(path.contains(10.0f, 260.0f));
    EXPECT_FALSE(path.contains(10.0f, 263.5f));
    EXPECT_TRUE(path.contains(10.0f, 271.0f));
}

// The 272 high artwork is cut, not scaled, to the bar's 238. Segment tops lie at 0.768 + 7.982k:
// index 29 starts at 232.2 and still shows, index 30 at 240.2 falls outside, which leaves 30 runs.
TEST(BarArtwork, PlainBarShowsThirtySegmentsOnTheCardBackground)
{
    MeterBar bar(false, Colours::ActionButtonColour);
    bar.setSize(20, 238);
    auto const image = gui_test::snapshot(bar);
    auto const runs = runsOf(image, 10, Colours::ActionButtonColour);
    ASSERT_EQ(runs.size(), 30u);
    EXPECT_EQ(runs.front(), std::make_pair(1, 6));
    EXPECT_EQ(runs.back().second, 237) << "the last segment is cut by the bar's bottom";
    // The first segment starts at 0.768, so it covers 0.232 of row 0 and antialiasing blends its
    // colour in by that share.
    EXPECT_PIXEL(image, 10, 0, Colours::CardBackground.interpolatedWith(Colours::ActionButtonColour, 0.232f));
}

// The yellow stop sits at 0.51 * 238 = 121.38, with 116.62 left down to green. Pixels are judged
// at their centre, so row 2 counts as 2.5 and row 236 as 236.5, about 0.987 of the way from yellow
// to green.
TEST(BarArtwork, GradientRunsFromRedThroughYellowToGreen)
{
    MeterBar bar(true, juce::Colours::black);
    bar.setSize(20, 238);
    auto const image = gui_test::snapshot(bar);
    EXPECT_GT(runsOf(image, 10, juce::Colours::transparentBlack, 0).size(), 10u) << "the gaps stay transparent";
    EXPECT_PIXEL(image, 10, 2, juce::Colour(254, 61, 0).interpolatedWith(juce::Colour(246, 254, 5), 2.5f / 121.38f));
    // The segment around 0.51 of the height (y 121.4).
    EXPECT_PIXEL(image, 10, 121, juce::Colour(246, 254, 5));
    EXPECT_PIXEL(image, 10, 236,
                 juce::Colour(246, 254, 5).interpolatedWith(juce::Colour(28, 197, 50), (236.5f - 121.38f) / 116.62f));
    EXPECT_EQ(image.getPixelAt(10, 7).getAlpha() < 255, true) << "between segments the ground shows through";
}

// A step is 238 / 34 = 7 pixels, counted from row 9 at the top level. On the loudness scale -23 is
// 13 / 2 = 6.5 steps down, and 9 + 45.5 ends up as row 54.
TEST(MeterScale, MarksSitOnTheBarSteps)
{
    MeterAxis truePeak(TruePeakMeterConfiguration {});
    MeterAxis loudness(MomentaryMeterConfiguration {});
    EXPECT_EQ(truePeak.markY(6), 9) << "the top, one row above the bar's top";
    EXPECT_EQ(truePeak.markY(-96), 247) << "the bar's bottom row";
    EXPECT_EQ(loudness.markY(-10), 9);
    EXPECT_EQ(loudness.markY(-12), 16) << "one 2 dB step, 7 pixels below the top";
    EXPECT_EQ(loudness.markY(-78), 247);
    EXPECT_EQ(loudness.markY(-23), 54);
}

TEST(MeterScale, TicksAndNumbersAreDrawnAtTheMarks)
{
    // The rows follow from the marks and the step size: -30 on the true peak scale is 36 / 3 = 12
    // steps, so 9 + 84 = 93.
    struct Case {
        std::string what;
        MeterConfiguration configuration;
        std::vector<int> rows;
    };
    const Case cases[] = {
        { "true peak", TruePeakMeterConfiguration {}, { 9, 23, 37, 51, 65, 93, 135, 191, 247 } },
        { "momentary", MomentaryMeterConfiguration {}, { 16, 37, 54, 93, 135, 191, 247 } },
    };
    for (const auto& c : cases) {
        MeterAxis axis(c.configuration);
        axis.setSize(24, 258);
        auto const image = gui_test::snapshot(axis);
        auto const ticks = runsOf(image, c.configuration.tickX + 3, juce::Colours::lightgrey);
        ASSERT_EQ(ticks.size(), c.rows.size()) << c.what;
        // First and last row agree, so a tick is one pixel thick. The size check has to stop the
        // test beforehand, since both lists share the index.
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i].first, c.rows[i]) << c.what;
            EXPECT_EQ(ticks[i].second, c.rows[i]) << c.what;
        }
        // Each number has ink in its box; nothing is written above the top mark.
        juce::Image numbers = image.getClippedImage({ c.configuration.tickLabelX, 0, 15, 258 });
        // A box covers 12 rows and the closest marks are 14 apart, so boxes do not overlap and ink
        // counted for one mark is not counted for the next.
        for (int row : c.rows)
            EXPECT_GT(gui_test::inkCount(numbers.getClippedImage({ 0, row - 4, 15, 12 })), 5)
                << c.what << ", mark at " << row;
        EXPECT_EQ(gui_test::inkCount(numbers.getClippedImage({ 0, 0, 15, c.rows.front() - 4 })), 0) << c.what;
    }
}

// Holds one true peak meter and predicts its bar height. visibleFor(0.75) hides int(59.5 - 1) = 58
// rows and leaves 180, and visibleFor(0.5) leaves 120. At 0 one row remains; at 1 the negative
// count is raised to 0, so all 238 show.
struct TruePeakMeter : ::testing::Test {
    VerticalBarMeter meter { TruePeakMeterConfiguration {} };
    BarAnimation& bar() { return meter.getBarAnimation(); }
    // Visible coloured height for a shown fraction of the bar.
    static int visibleFor(float fraction) { return 238 - juce::jmax(0, int((1.0f - fraction) * 238.0f - 1.0f)); }
};

// A level fills (level + 96) / 102 of the bar, so -45 is 0.5. The first tick after the drop shows
// the mean of 1.0 and 0.5, the second the level itself. A rise, as at the end, needs one tick.
TEST_F(TruePeakMeter, RisesAtOnceAndFallsInTwoTicks)
{
    meter.setLeveldB(6.0f);
    bar().tick();
    EXPECT_EQ(bar().getVisibleBarHeight(), 238);
    meter.setLeveldB(-45.0f); // half the bar
    bar().tick();
    EXPECT_EQ(bar().getVisibleBarHeight(), visibleFor(0.75f)) << "halfway after the first tick";
    bar().tick();
    EXPECT_EQ(bar().getVisibleBarHeight(), visibleFor(0.5f));
    bar().tick();
    EXPECT_EQ(bar().getVisibleBarHeight(), visibleFor(0.5f)) << "holds the last level";
    meter.setLeveldB(0.0f);
    bar().tick();
    EXPECT_EQ(bar().getVisibleBarHeight(), visibleFor(96.0f / 102.0f));
}

TEST_F(TruePeakMeter, BarShowsTheLowestRowOnlyForSilence)
{
    for (float level : { -kInf, kNaN, -200.0f, -96.0f }) {
        // Raises the bar before each case, so that the single row seen afterwards comes from a
        // real fall. The new level gets two ticks because a fall passes through a halfway value.
        meter.setLeveldB(0.0f);
        for (int i = 0; i < 3; ++i)
            bar().tick();
        meter.setLeveldB(level);
        bar().tick();
        bar().tick();
        EXPECT_EQ(bar().getVisibleBarHeight(), 1) << level;
    }
    meter.setLeveldB(kInf);
    bar().tick();
    EXPECT_EQ(bar().getVisibleBarHeight(), 238);
}

TEST_F(TruePeakMeter, CoverHidesTheBarAboveTheLevel)
{
    meter.setSize(100, 327);
    meter.setLeveldB(-45.0f);
    bar().tick();
    bar().tick();
    auto const image = gui_test::snapshot(meter);
    // The bar starts 28 below the meter's top and half a bar leaves 238 - 120 = 118 rows covered,
    // so this is 146.
    int const coverBottom = 28 + (238 - visibleFor(0.5f)); // first row of the bar that shows
    int const x = 6 + 10;
    for (auto const& run : runsOf(image, x, Colours::ActionButtonColour))
        EXPECT_GE(run.first, coverBottom);
    for (auto const& run : runsOf(image, x, Colours::SonaviColour))
        EXPECT_LT(run.second, coverBottom);
    // Without these two checks the loops above would pass on an image that holds neither colour.
    EXPECT_FALSE(runsOf(image, x, Colours::ActionButtonColour).empty());
    EXPECT_FALSE(runsOf(image, x, Colours::SonaviColour).empty());
}

// The lamp latches: a level above 0 sets it through setLeveldB or checkForClip, lower levels leave
// it set, and resetClipIndicator clears it so that the next clip can set it again.
TEST_F(TruePeakMeter, LampLightsAboveZeroAndStaysUntilReset)
{
    meter.setLeveldB(0.0f);
    EXPECT_FALSE(meter.isClipped()) << "exactly 0 dB is no clip";
    meter.setLeveldB(0.1f);
    EXPECT_TRUE(meter.isClipped());
    meter.setLeveldB(-30.0f);
    EXPECT_TRUE(meter.isClipped());
    meter.checkForClip(-1.0f);
    EXPECT_TRUE(meter.isClipped());
    meter.resetClipIndicator();
    EXPECT_FALSE(meter.isClipped());
    meter.checkForClip(0.5f);
    EXPECT_TRUE(meter.isClipped());

    meter.setSize(100, 327);
    auto const red = gui_test::snapshot(meter);
    EXPECT_PIXEL(red, 16, 20, juce::Colours::red);
    meter.resetClipIndicator();
    auto const grey = gui_test::snapshot(meter);
    EXPECT_PIXEL(grey, 16, 20, juce::Colours::grey.withAlpha(0.6f));
}

// Records the sender of each click. With removeFrom set, it also unregisters itself inside the
// callback, while that meter is still delivering the click.
struct LampClicks : VerticalBarMeter::Listener {
    std::vector<VerticalBarMeter*> seen;
    VerticalBarMeter* removeFrom = nullptr;
    void onClipIndicatorMouseDown(VerticalBarMeter& meter) override
    {
        seen.push_back(&meter);
        if (removeFrom != nullptr)
            removeFrom->removeListener(this);
    }
};

// A second registration of the same listener must not double its calls, and a null one must be
// skipped, or the click would call through a null pointer.
TEST_F(TruePeakMeter, LampClickReachesEachListenerOnce)
{
    LampClicks first, second;
    meter.addListener(&first);
    meter.addListener(&second);
    meter.addListener(&first);
    meter.addListener(nullptr);
    meter.setSize(100, 327);
    meter_test::Window window(meter);
    window.click(meter, { 16, 20 });
    EXPECT_EQ(first.seen, std::vector<VerticalBarMeter*> { &meter });
    EXPECT_EQ(second.seen, std::vector<VerticalBarMeter*> { &meter });
    // A click on the bar below the lamp is no lamp click.
    window.click(meter, { 16, 100 });
    EXPECT_EQ(first.seen.size(), 1u);
}

// The removal happens in the middle of delivery, so the walk over the listeners has to survive a
// change to its own list and neither skip nor repeat one.
TEST_F(TruePeakMeter, ListenerMayRemoveItselfDuringTheClick)
{
    LampClicks first, second;
    second.removeFrom = &meter;
    meter.addListener(&first);
    meter.addListener(&second);
    meter.setSize(100, 327);
    meter_test::Window window(meter);
    window.click(meter, { 16, 20 });
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(second.seen.size(), 1u);
}

// Clip detection does not depend on the lamp: 3 dB is above 0 and sets the state although this
// configuration turns showClipIndicator off. The pixel above the bar must still not turn red.
TEST(LoudnessMeter, HiddenLampStillCountsAClip)
{
    VerticalBarMeter meter(MomentaryMeterConfiguration {});
    EXPECT_FALSE(meter.getClipIndicator().isVisible() && meter.getClipIndicator().getParentComponent() != nullptr);
    meter.setLeveldB(3.0f);
    EXPECT_TRUE(meter.isClipped());
    meter.setSize(100, 327);
    auto const image = gui_test::snapshot(meter);
    EXPECT_FALSE(gui_test::near(image.getPixelAt(78, 20), juce::Colours::red));
}

// -10 is the top of the loudness range, so one tick uncovers the whole gradient, with the rows of
// a bare MeterBar moved down by 28. Silence needs two ticks to fall, and then the cover hides the
// yellow row.
TEST(LoudnessMeter, GradientBarUnderTheCover)
{
    VerticalBarMeter meter(MomentaryMeterConfiguration {});
    meter.setSize(100, 327);
    meter.setLeveldB(-10.0f);
    meter.getBarAnimation().tick();
    auto const image = gui_test::snapshot(meter);
    EXPECT_PIXEL(image, 78, 28 + 121, juce::Colour(246, 254, 5));
    EXPECT_PIXEL(image, 78, 28 + 2, juce::Colour(254, 61, 0).interpolatedWith(juce::Colour(246, 254, 5), 2.5f / 121.38f));
    meter.setLeveldB(-kInf);
    meter.getBarAnimation().tick();
    meter.getBarAnimation().tick();
    auto const silent = gui_test::snapshot(meter);
    EXPECT_PIXEL(silent, 78, 28 + 121, Colours::SonaviColour);
}

// A range is 34 steps of dbPerStep: 34 * 3 = 102 for true peak, 34 * 2 = 68 for the loudness
// kinds. The pixel numbers in these tests rest on that, so a changed step moves them all.
TEST(MeterConfigurations, FourConfigurationsAsTheMetersNeedThem)
{
    MeterConfiguration plain;
    EXPECT_EQ(plain.topDb, 6);
    EXPECT_EQ(plain.dbPerStep, 3.0f);
    EXPECT_TRUE(plain.showClipIndicator && plain.gradientBar && plain.extraFlag);
    EXPECT_FALSE(plain.manualMarker || plain.resettable);
    EXPECT_TRUE(plain.marks.empty());

    TruePeakMeterConfiguration tp;
    ShortTermMeterConfiguration st;
    MomentaryMeterConfiguration m;
    IntegratedMeterConfiguration i;
    EXPECT_EQ(meterRangeDb(tp), 102.0f);
    // The casts give the braced list one element type; pointers to three different classes would
    // not deduce to one.
    for (const MeterConfiguration* c : { (MeterConfiguration*)&st, (MeterConfiguration*)&m, (MeterConfiguration*)&i }) {
        EXPECT_EQ(meterRangeDb(*c), 68.0f);
        EXPECT_EQ(c->unit, "(LUFS)");
        EXPECT_EQ(c->targetDb, -18);
        EXPECT_TRUE(c->manualMarker);
        EXPECT_FALSE(c->showClipIndicator);
        EXPECT_EQ(c->marks, (std::vector<int> { -12, -18, -23, -34, -46, -62, -78 }));
    }
    EXPECT_EQ(tp.marks, (std::vector<int> { 6, 0, -6, -12, -18, -30, -48, -72, -96 }));
    EXPECT_EQ(tp.symbol + " " + tp.unit, "TP (dBFS)");
    EXPECT_EQ(tp.shortName + "|" + st.shortName + "|" + m.shortName + "|" + i.shortName,
              "True Peak|Short Term|Momentary|Integrated");
    EXPECT_EQ(tp.name + "|" + st.name + "|" + m.name + "|" + i.name,
              "True Peak Level|Short Term Loudness|Momentary Loudness|Integrated Loudness");
    EXPECT_TRUE(tp.resettable && i.resettable && !st.resettable && !m.resettable);
}

} // namespace

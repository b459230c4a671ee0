// The level markers over a bar: where a level puts the line, how the peak
// hold holds and falls, and how the target marker follows clicks, double
// clicks and typed text into its parameter.
#include "meter_test_support.h"

#include "mix-loudness/LevelMarkers.h"
#include "mix-loudness/LoudnessParameters.h"
#include "mix-loudness/MeterConfiguration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ZEV;
using meter_test::kInf;
using meter_test::kNaN;

// The line's pixel for a whole-dB level, by integer arithmetic: the bar
// spans 238 pixels from y 12 over 34 steps of the configuration.
int expectedPixel(int topDb, int dbPerStep, int levelDb)
{
    // Dividing last cuts the fraction once: -23 on the loudness scale gives 13 * 238 / 68 = 45,
    // and 45 + 12 = 57.
    int const y = (topDb - levelDb) * 238 / (34 * dbPerStep) + 12;
    // Levels above the top stay on 12, and 249 snaps to 250, so 249 is never returned.
    return y <= 11 ? 12 : (y >= 249 ? 250 : y);
}

TEST(LevelMarkers, LevelToPixelTheSameForBothKinds)
{
    struct Case {
        std::string what;
        float level;
        int truePeakPixel; // top 6, 3 dB per step
        int loudnessPixel; // top -10, 2 dB per step
    };
    // The extremes need a clamp before the pixel becomes an int, since converting 1e30 or an
    // infinity to int is undefined. -95.96 comes to 249.9 and reaches 250 by the snap at the
    // bottom.
    const Case cases[] = {
        { "minus infinity", -kInf, 250, 250 },
        { "plus infinity", kInf, 12, 12 },
        { "not a number", kNaN, 250, 250 },
        { "-96", -96.0f, 250, 250 },
        { "-95.96", -95.96f, 250, 250 },
        { "above the top", 20.0f, 12, 12 },
        { "just above the loudness top", -9.9f, 49, 12 },
        { "a huge typed value", 1e30f, 12, 12 },
        { "a huge negative value", -1e30f, 250, 250 },
        { "0", 0.0f, expectedPixel(6, 3, 0), 12 },
        { "-18", -18.0f, expectedPixel(6, 3, -18), expectedPixel(-10, 2, -18) },
        { "-23", -23.0f, expectedPixel(6, 3, -23), expectedPixel(-10, 2, -23) },
        { "-48", -48.0f, expectedPixel(6, 3, -48), expectedPixel(-10, 2, -48) },
        { "-78, the loudness bottom", -78.0f, expectedPixel(6, 3, -78), 250 },
        { "-90, between the loudness bottom and -96", -90.0f, expectedPixel(6, 3, -90), 250 },
    };
    // Checks the helper against plain numbers, so that it and the markers cannot drift together.
    EXPECT_EQ(expectedPixel(-10, 2, -18), 40);
    EXPECT_EQ(expectedPixel(-10, 2, -23), 57);

    TruePeakMeterConfiguration truePeak;
    MomentaryMeterConfiguration momentary;
    for (const auto& c : cases) {
        LevelFollowingMarker peakHold(truePeak);
        ManuallyPlacedMarker target(momentary);
        peakHold.setMarkerPixelPositionFromLevel(c.level);
        target.setMarkerPixelPositionFromLevel(c.level);
        EXPECT_EQ(peakHold.getMarkerPixel(), c.truePeakPixel) << c.what;
        EXPECT_EQ(target.getMarkerPixel(), c.loudnessPixel) << c.what;
        // The rule does not depend on the kind of marker.
        LevelFollowingMarker loudnessPeakHold(momentary);
        loudnessPeakHold.setMarkerPixelPositionFromLevel(c.level);
        EXPECT_EQ(loudnessPeakHold.getMarkerPixel(), c.loudnessPixel) << c.what;
    }
}

// 250 is also the pixel for minus infinity, so a marker without a level looks like one at silence.
TEST(LevelMarkers, MarkerStartsAtTheBottom)
{
    LevelFollowingMarker peakHold(TruePeakMeterConfiguration {});
    ManuallyPlacedMarker target(MomentaryMeterConfiguration {});
    EXPECT_EQ(peakHold.getMarkerPixel(), 250);
    EXPECT_EQ(target.getMarkerPixel(), 250);
}

// Drives the peak hold by direct calls. silentTick feeds silence before each tick, so what stays
// visible is the held peak, not the current level. It paints before reading the label because the
// text is checked as painted.
struct PeakHold : ::testing::Test {
    LevelFollowingMarker marker { TruePeakMeterConfiguration {} };
    PeakHold() { marker.setBounds(0, 0, 80, 250); }
    // One poll of silence and one animation tick; the label as painted.
    std::string silentTick()
    {
        marker.setMarkerLevel(-kInf);
        marker.ballisticsCallback();
        meter_test::paintOnce(marker);
        return marker.getLabelText().toStdString();
    }
};

TEST_F(PeakHold, HoldsTwentyEightTicksThenFallsByGrowingSteps)
{
    // The first silentTick overwrites this level before any tick has run, so setMarkerLevel itself
    // has to record the peak; picking it up in ballisticsCallback would lose it.
    marker.setMarkerLevel(-3.0f);
    for (int tick = 1; tick <= 28; ++tick) {
        EXPECT_EQ(silentTick(), "-3.0") << "tick " << tick;
        EXPECT_EQ(marker.getMarkerPixel(), expectedPixel(6, 3, -3)) << "tick " << tick;
    }
    // Fall k takes 2k dB: after k falls the held level is -3 - k(k + 1).
    for (int k = 1; k <= 9; ++k) {
        // The steps 2, 4, 6 and so on add up: -5, -9, -15, down to -93 at k = 9. The tenth fall
        // would reach -113.
        int const held = -3 - k * (k + 1);
        EXPECT_EQ(silentTick(), juce::String(float(held), 1).toStdString()) << "fall " << k;
        EXPECT_EQ(marker.getMarkerPixel(), expectedPixel(6, 3, held)) << "fall " << k;
    }
    EXPECT_EQ(silentTick(), "-inf") << "-113 is below -96";
    EXPECT_EQ(marker.getMarkerPixel(), 250);
    // Although the step grows with each fall, a long silence must not move the line or the text
    // away from the bottom.
    for (int tick = 0; tick < 1000; ++tick)
        (void)silentTick();
    EXPECT_EQ(marker.getLabelText(), "-inf");
    EXPECT_EQ(marker.getMarkerPixel(), 250);

    // Long after the fall a new level still restarts the hold.
    marker.setMarkerLevel(-12.0f);
    for (int tick = 1; tick <= 28; ++tick)
        EXPECT_EQ(silentTick(), "-12.0") << "tick " << tick;
    // A fall of 2 again, so the step size starts over together with the hold.
    EXPECT_EQ(silentTick(), "-14.0");
}

TEST_F(PeakHold, FallStopsAtTheCurrentLevel)
{
    marker.setMarkerLevel(-3.0f);
    for (int tick = 0; tick < 28; ++tick)
        (void)silentTick();
    EXPECT_EQ(silentTick(), "-5.0");
    EXPECT_EQ(silentTick(), "-9.0");
    // -12 is below the held -9, so it does not restart the hold, but it limits how far the next
    // fall may go.
    marker.setMarkerLevel(-12.0f);
    marker.ballisticsCallback(); // -15 would be lower than the current -12
    meter_test::paintOnce(marker);
    EXPECT_EQ(marker.getLabelText(), "-12.0");
    EXPECT_EQ(marker.getMarkerPixel(), expectedPixel(6, 3, -12));
}

TEST_F(PeakHold, HigherLevelRestartsTheHoldAtOnce)
{
    marker.setMarkerLevel(-20.0f);
    // 28 ticks of hold and two falls bring the peak to -26, so the higher level arrives in the
    // middle of a fall and must still get the full 28 ticks.
    for (int tick = 0; tick < 30; ++tick)
        (void)silentTick();
    marker.setMarkerLevel(-6.0f);
    for (int tick = 1; tick <= 28; ++tick)
        EXPECT_EQ(silentTick(), "-6.0") << "tick " << tick;
}

TEST_F(PeakHold, InfiniteLevelPutsTheLineAtTheTop)
{
    marker.setMarkerLevel(kInf);
    // Runs well past the hold. Infinity minus a finite step is still infinity, so the line must
    // not leave the top.
    for (int tick = 0; tick < 100; ++tick) {
        marker.ballisticsCallback();
        EXPECT_EQ(marker.getMarkerPixel(), 12) << "tick " << tick;
    }
    meter_test::paintOnce(marker);
    EXPECT_EQ(marker.getLabelText(), "inf");
}

TEST_F(PeakHold, LevelThatIsNotANumberLeavesTheLine)
{
    marker.setMarkerLevel(-30.0f);
    marker.ballisticsCallback();
    // Placed directly, NaN gives pixel 250, so the peak hold has to drop it before it reaches the
    // positioning.
    marker.setMarkerLevel(kNaN);
    marker.ballisticsCallback();
    EXPECT_EQ(marker.getMarkerPixel(), expectedPixel(6, 3, -30));
}

TEST_F(PeakHold, LineIsDrawnAtItsPixel)
{
    marker.setMarkerLevel(-18.0f);
    marker.ballisticsCallback();
    int const y = marker.getMarkerPixel();
    // 24 * 238 / 102 + 12 = 68. The line colours row 67, one above that pixel, while rows 65 and
    // 70 stay clear.
    ASSERT_EQ(y, expectedPixel(6, 3, -18));
    auto const image = gui_test::snapshot(marker);
    EXPECT_PIXEL(image, 5, y - 1, Colours::ActionButtonColour);
    EXPECT_PIXEL(image, 75, y - 1, Colours::ActionButtonColour);
    EXPECT_EQ(image.getPixelAt(5, y - 3).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(5, y + 2).getAlpha(), 0);
}

// The target marker on the momentary meter, bound to a target-level
// parameter (-80 to -10 LUFS, default -18) as in Mixlume.
struct TargetMarker : ::testing::Test {
    // Members are destroyed in reverse order, so the parameter has to stay declared above the
    // marker that is given its address.
    AudioParameter parameter { kLoudnessMomentary };
    ManuallyPlacedMarker marker { MomentaryMeterConfiguration {} };
    meter_test::Window window { marker };

    TargetMarker()
    {
        marker.setBounds(0, 0, 88, 250);
        marker.bindAndApplySettings(&parameter);
    }
    double target() const { return parameter.getDenormalisedValue(); }
    std::string painted()
    {
        meter_test::paintOnce(marker);
        return marker.getLabelText().toStdString();
    }
    // Opens the label's editor, replaces its text without a change message and closes it with
    // false, which commits the text instead of discarding it. A failed ASSERT leaves this helper,
    // not the test that called it.
    void type(const juce::String& text)
    {
        auto& label = marker.getLabel();
        label.showEditor();
        ASSERT_NE(label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText(text, false);
        label.hideEditor(false);
    }
    // A click on the bar away from the label.
    void clickAt(int y) { window.click(marker, { 80, y }); }
};

TEST_F(TargetMarker, BindingPlacesTheLineAtTheParameter)
{
    EXPECT_EQ(marker.getMarkerPixel(), 40);
    EXPECT_EQ(painted(), "-18.00");
    parameter.setDenormalisedValue(-23.0f, false);
    marker.bindAndApplySettings(&parameter);
    EXPECT_EQ(marker.getMarkerPixel(), 57);
}

// The single click first writes about -48.9 to the parameter, so the double click has to replace a
// clicked value and not just the -30 set before.
TEST_F(TargetMarker, DoubleClickGoesBackToTheTarget)
{
    parameter.setDenormalisedValue(-30.0f, false);
    marker.bindAndApplySettings(&parameter);
    window.click(marker, { 80, 150 });
    window.click(marker, { 80, 150 }, true);
    EXPECT_NEAR(target(), -18.0, 1e-4);
    EXPECT_EQ(marker.getMarkerPixel(), 40);
    EXPECT_EQ(painted(), "-18.00");
}

TEST_F(TargetMarker, ClickSetsTheLevelTwoPixelsAboveTheClick)
{
    // Pixel 38 is 26 below the bar's start at 12, and a pixel is worth 68 / 238 = 0.286 dB, so the
    // level is -10 - 7.43. The same scale leads from that level back to 38.
    clickAt(40);
    EXPECT_NEAR(target(), -10.0 - 26.0 * 68.0 / 238.0, 1e-4); // about -17.43
    EXPECT_EQ(marker.getMarkerPixel(), 38);
    EXPECT_EQ(painted(), "-17.43");
}

TEST_F(TargetMarker, TypedTextSetsTheLevel)
{
    struct Case {
        juce::String text;
        double parameter;
        int pixel;
        std::string label;
    };
    const Case cases[] = {
        { "-23", -23.0, 57, "-23.00" },
        { "abc", -10.0, 12, "-10.00" },     // no number reads 0, clamped by the parameter
        { "-30 LUFS", -30.0, 82, "-30.00" }, // the leading number
        { "-200", -80.0, 250, "-80.00" },
        { "1e30", -10.0, 12, "-10.00" },
    };
    // Starting each case from -18 exposes text that changed nothing, since no case expects pixel
    // 40. -200 ends at the parameter's minimum of -80, which is below the bar's bottom of -78,
    // hence pixel 250.
    for (const auto& c : cases) {
        parameter.setDenormalisedValue(-18.0f, false);
        marker.bindAndApplySettings(&parameter);
        type(c.text);
        EXPECT_NEAR(target(), c.parameter, 1e-4) << c.text;
        EXPECT_EQ(marker.getMarkerPixel(), c.pixel) << c.text;
        EXPECT_EQ(painted(), c.label) << c.text;
    }
}

TEST_F(TargetMarker, TypedValueThatIsNotFiniteIsIgnored)
{
    // 1e39 is above the float maximum of about 3.4e38 and becomes infinity, whereas 1e30 in the
    // test above is finite and gets clamped. Typing -23 before each text gives an ignored entry a
    // known value to keep.
    for (const juce::String text : { "nan", "inf", "-inf", "1e39" }) {
        type("-23");
        ASSERT_EQ(marker.getMarkerPixel(), 57);
        type(text);
        EXPECT_NEAR(target(), -23.0, 1e-4) << text;
        EXPECT_EQ(marker.getMarkerPixel(), 57) << text;
        EXPECT_EQ(painted(), "-23.00") << text;
    }
}

TEST_F(TargetMarker, DragIsClampedAtBothEnds)
{
    auto drag = [this](float y) {
        auto const e = gui_test::mouseAt(marker, { 80.0f, y }, juce::ModifierKeys::leftButtonModifier,
                                         { 80.0f, 100.0f }, true);
        marker.mouseDrag(e);
    };
    drag(-40.0f);
    EXPECT_NEAR(target(), -10.0, 1e-4);
    EXPECT_EQ(marker.getMarkerPixel(), 12);
    // 340 works out to -10 - 326 * 68 / 238, about -103, which the parameter raises to its
    // minimum.
    drag(340.0f); // below -96
    EXPECT_NEAR(target(), -80.0, 1e-4);
    EXPECT_EQ(marker.getMarkerPixel(), 250);
    drag(100.0f);
    EXPECT_NEAR(target(), -10.0 - 86.0 * 68.0 / 238.0, 1e-4);
    EXPECT_NEAR(marker.getMarkerPixel(), 98, 1); // two pixels above, give or take the rounding
}

TEST_F(TargetMarker, ChangeFromElsewhereShowsInTheLabelButMovesTheLineOnlyWhenBound)
{
    parameter.setDenormalisedValue(-23.0f, false);
    // The text follows the parameter at the next paint, but the pixel is stored and waits for a
    // bind or the user's input.
    EXPECT_EQ(painted(), "-23.00");
    EXPECT_EQ(marker.getMarkerPixel(), 40);
    marker.bindAndApplySettings(&parameter);
    EXPECT_EQ(marker.getMarkerPixel(), 57);
}

TEST_F(TargetMarker, LineAndArrowAreDrawnAtThePixel)
{
    auto const image = gui_test::snapshot(marker);
    EXPECT_PIXEL(image, 60, 39, juce::Colours::white);
    EXPECT_PIXEL(image, 86, 39, juce::Colours::white);
    EXPECT_PIXEL(image, 1, 39, juce::Colours::white); // the arrow head
    EXPECT_EQ(image.getPixelAt(60, 36).getAlpha(), 0);
    // The level of -18 gives pixel 40, drawn on row 39; clear rows at 36 and 42 limit how thick
    // the line may be.
    EXPECT_EQ(image.getPixelAt(60, 42).getAlpha(), 0);
}

TEST(LevelMarkers, UnboundTargetMarkerWritesNothingAndStillMoves)
{
    ManuallyPlacedMarker marker { MomentaryMeterConfiguration {} };
    marker.setBounds(0, 0, 88, 250);
    // Without a parameter the double click still has the configuration's target of -18 to go to,
    // which moves the line from 250 to 40. The label has no value to show and stays empty.
    marker.mouseDoubleClick(gui_test::mouseAt(marker, { 80.0f, 100.0f }, {}, { 80.0f, 100.0f }, false));
    EXPECT_EQ(marker.getMarkerPixel(), 40);
    meter_test::paintOnce(marker);
    EXPECT_EQ(marker.getLabelText(), "");
}

} // namespace

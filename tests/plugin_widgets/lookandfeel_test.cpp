/*
 * Checks the look-and-feel by drawing widgets into transparent images and reading single pixels,
 * and by looking up colours and fonts. The slider tests share one geometry: positions on the bar
 * count from x 110, where the label ends, and thumbPosition turns a value's proportion into such a
 * position. Pixels close to the thumb are skipped because the thumb covers the segments there. The
 * look-and-feel is one object shared by the tests in the process, so a test that changes a colour
 * must put it back.
 */
#include "gui_test_support.h"

#include <cmath>

namespace {

using namespace ZEV;
using gui_test::snapshot;

TEST(Colours, PaletteIsTheSevenPrimariesInOrder)
{
    juce::Colour const expected[] = { { 44, 179, 236 },  { 96, 194, 184 },  { 125, 198, 122 }, { 255, 240, 154 },
                                      { 255, 194, 100 }, { 255, 184, 156 }, { 167, 198, 255 } };
    // A wrong size stops the test here, before the loop indexes seven entries.
    ASSERT_EQ(Colours::Palette.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Colours::Palette[i], expected[i]) << "entry " << i;
    // 51 of 255 is an opacity of 0.2, so this colour mixes with whatever lies beneath it.
    EXPECT_EQ(Colours::ComponentBackground.getAlpha(), 51);
    EXPECT_EQ(Colours::MenuBarHighlightBackground, juce::Colour(46, 46, 46).brighter(0.07f));
}

TEST(LookAndFeel, SetsTheSuiteColours)
{
    // A fresh object is used, so colours changed on the shared one cannot affect this table.
    LookAndFeel lf;
    struct Case {
        int id;
        juce::Colour colour;
    } const cases[] = {
        { juce::ScrollBar::thumbColourId, Colours::CardTitle },
        { juce::HyperlinkButton::textColourId, juce::Colours::lightblue },
        { juce::TextButton::buttonColourId, Colours::PrimaryOne },
        { juce::TextButton::buttonOnColourId, Colours::PrimaryOne },
        { juce::TextButton::textColourOnId, Colours::MenuBarText },
        { juce::TextButton::textColourOffId, Colours::MenuBarText },
        { juce::Slider::thumbColourId, juce::Colours::white },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxHighlightColourId, juce::Colours::lightgrey },
        { juce::Slider::textBoxTextColourId, Colours::PrimaryOne },
        { juce::Slider::trackColourId, Colours::PrimaryOne },
        { juce::TextEditor::textColourId, Colours::CardBackground },
        { juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack },
        { juce::TextEditor::outlineColourId, juce::Colours::transparentBlack },
        { juce::TextEditor::highlightColourId, juce::Colours::lightgrey },
        { juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack },
        { juce::TooltipWindow::backgroundColourId, Colours::TooltipBackground },
        { juce::TooltipWindow::textColourId, Colours::ComponentBackground },
        { juce::AlertWindow::backgroundColourId, Colours::CardBackground },
        { juce::AlertWindow::textColourId, Colours::MenuBarText },
        { LookAndFeel::accentColourId, Colours::PrimaryOne },
    };
    for (auto const& c : cases)
        EXPECT_EQ(lf.findColour(c.id), c.colour) << "colour id " << c.id;
}

TEST(LookAndFeel, IsOneObjectPerBundleAndTheDefault)
{
    auto& first = LookAndFeel::installAsDefault();
    // Clearing the default makes the next call install it again. JUCE does not own the default, so
    // the object survives and the addresses can be compared.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    auto& second = LookAndFeel::installAsDefault();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &second);
}

TEST(LookAndFeel, DrawsArialAsLiberationSans)
{
    auto& lf = LookAndFeel::installAsDefault();
    auto typeface = lf.getTypefaceForFont(juce::Font("Arial", 13.0f, juce::Font::plain));
    // This must stop the test on null, because the next line dereferences the typeface.
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "Liberation Sans");
    auto bold = lf.getTypefaceForFont(juce::Font("Arial", 13.0f, juce::Font::bold));
    // The substitution has to keep the style, or bold text would be drawn in the regular face.
    EXPECT_EQ(bold->getStyle(), "Bold");

    // The text is really drawn: a label shows ink.
    Label label("l", "Azimuth");
    // The label is given no size here, so it relies on the one from its constructor. A font
    // without usable glyphs would leave the image almost empty.
    EXPECT_GT(gui_test::inkCount(snapshot(label)), 20);
}

// A slider 380 x 12: its bar starts at x 111 (label 110, thumb indent 1) and
// is 149 wide; the value box takes the last 50 pixels of the inner slider.
constexpr int kBarLeft = 111;
constexpr int kBarWidth = 149;
constexpr int kMiddleRow = 6;

// The result is relative to x 110, and the 1 is the thumb indent. A proportion of 0.5 gives 1 +
// 74.5 = 75.5.
float thumbPosition(double proportion) { return 1.0f + (float)proportion * kBarWidth; }

TEST(SegmentedSlider, LightsSegmentsUpToTheThumb)
{
    Slider slider("gain");
    slider.applySettings(ParamSettings::genericParam("Gain", "", 0.0, 100.0, 50.0, 1, true, 0, false));
    slider.resized();
    auto const image = snapshot(slider);

    // Segments sit every 2 pixels from bar x 3; segment i is lit when
    // i < (int)(thumb / 2). The first segment straddles two pixels.
    int const lit = (int)(thumbPosition(0.5) * 0.5f);
    // With the thumb at 75.5, lit is 37, so segments below 37 are lit and the loop goes on to 73.
    // Segment i is read at bar pixel 2i + 1.
    for (int i = 1; i < (int)(kBarWidth * 0.5f); ++i) {
        int const x = 110 + 2 * i + 1;
        // This skips bar pixels 73, 75 and 77, which are segments 36 to 38. The nearest ones
        // checked are 35, which is lit, and 39, which is not.
        if (std::abs((float)(x - 110) - thumbPosition(0.5)) < 3.5f)
            continue; // under the thumb
        auto const expected = i < lit ? Colours::PrimaryOne : Colours::ComponentBackground;
        EXPECT_PIXEL(image, x, kMiddleRow, expected);
        // The snapshot starts out transparent, so alpha 0 shows that nothing at all was drawn
        // between two segments.
        EXPECT_EQ(image.getPixelAt(x + 1, kMiddleRow).getAlpha(), 0) << "gap at " << x + 1;
    }
    // Segments are 0.8 of the height, centred: rows 0 and 11 stay clear.
    EXPECT_EQ(image.getPixelAt(kBarLeft + 10, 0).getAlpha(), 0);
    // The segments are 9.6 high, which leaves 1.2 clear above and below. Column 121 runs through a
    // segment, so it is the height that keeps these pixels empty, not a gap.
    EXPECT_EQ(image.getPixelAt(kBarLeft + 10, 11).getAlpha(), 0);
    // The thumb: 2 pixels wide, white, over the whole height.
    int const thumbX = 110 + (int)thumbPosition(0.5);
    // No segment reaches row 0, so the white at x 185 can come from the thumb alone.
    EXPECT_PIXEL(image, thumbX, 0, juce::Colours::white);
}

TEST(SegmentedSlider, CentredBarLightsFromTheCentreToTheThumbOnEitherSide)
{
    struct Case {
        double value;
        int firstLit, lastLit; // bar pixels
    } const cases[] = {
        // centre c = 4 + 149 / 2 = 78; thumb at 1 + 149 * proportion
        { 90.0, 80, 110 },  // thumb 112.75: lit 78 < p < 112
        { -90.0, 40, 76 },  // thumb 38.25: lit 38 < p < 77
    };
    for (auto const& c : cases) {
        Slider slider("azimuth");
        slider.applySettings(ParamSettings::centred180DegreeParam("Azimuth", true));
        slider.setValue(c.value, juce::dontSendNotification);
        slider.resized();
        auto const image = snapshot(slider);
        // On a centred bar the segments are read at even pixels, unlike the odd ones of the plain
        // bar above.
        for (int p = 4; p < kBarWidth - 2; p += 2) {
            float const thumb = thumbPosition((c.value + 180.0) / 360.0);
            // For 90 this skips pixels 112 and 114, and for -90 it skips 36, 38 and 40. The rest
            // are checked on both sides of the centre.
            if (std::abs((float)p - thumb) < 2.5f)
                continue;
            bool const lit = p >= c.firstLit && p <= c.lastLit;
            auto const expected = lit ? Colours::PrimaryOne : Colours::ComponentBackground;
            EXPECT_PIXEL(image, 110 + p, kMiddleRow, expected) << " value " << c.value << " bar pixel " << p;
        }
    }
}

TEST(SegmentedSlider, ThumbAtTheCentrePointLightsNothing)
{
    // Range chosen so that the thumb lands exactly on pixel 78.
    Slider slider("s");
    // The range is as long as the bar is wide, so one unit is one pixel and the value 77 puts the
    // thumb at 1 + 77 = 78.
    auto settings = ParamSettings::genericParam("S", "", 0.0, 149.0, 77.0, 1, true, 0, false);
    settings.centred = true;
    slider.applySettings(settings);
    slider.resized();
    auto const image = snapshot(slider);
    for (int p = 4; p < kBarWidth - 2; p += 2) {
        // Pixels 76, 78 and 80 are left out because of the thumb. A lit segment anywhere else
        // would mean that the bar picked a side although the distance is zero.
        if (std::abs(p - 78) > 2) {
            EXPECT_PIXEL(image, 110 + p, kMiddleRow, Colours::ComponentBackground) << " bar pixel " << p;
        }
    }
}

TEST(SegmentedSlider, DisabledSliderIsDrawnAtReducedAlphaWithAGreyThumb)
{
    Slider slider("gain");
    slider.applySettings(ParamSettings::genericParam("Gain", "", 0.0, 100.0, 50.0, 1, true, 0, false));
    slider.resized();
    slider.setEnabled(false);
    auto const image = snapshot(slider);
    // Bar pixel 21 is segment 10, below the thumb and lit. Pixel 121 is segment 60, beyond it and
    // unlit. Both keep their colours at 35 percent of the alpha, while the thumb is expected in
    // the disabled colour itself.
    EXPECT_PIXEL(image, 110 + 21, kMiddleRow, Colours::PrimaryOne.withMultipliedAlpha(0.35f));
    EXPECT_PIXEL(image, 110 + 121, kMiddleRow, Colours::ComponentBackground.withMultipliedAlpha(0.35f));
    EXPECT_PIXEL(image, 110 + (int)thumbPosition(0.5), 0, Colours::Disabled);
}

// The value box draws the number in its left two thirds and the unit in the
// right third; compared with the same texts drawn directly.
TEST(SliderLabel, ShowsDecimalsByMagnitude)
{
    // The size without its sign decides the decimals: two for 5, one for 50 and for -12.25. At 150
    // a decimal is shown if there is one to show.
    struct Case {
        double value;
        const char* text;
    } const cases[] = { { 150.0, "150" }, { 150.5, "150.5" }, { 50.0, "50.0" }, { 5.0, "5.00" }, { -150.0, "-150" },
                        { -12.25, "-12.2" } };
    for (auto const& c : cases) {
        juce::Slider slider;
        // A slider clamps its value to its range, so with the default range of 0 to 10 a value of
        // 150 would become 10.
        slider.setRange(-1000.0, 1000.0);
        // The spaces around the unit are deliberate: the label is expected to draw it trimmed, as
        // "dB".
        slider.setTextValueSuffix(" dB ");
        slider.setValue(c.value, juce::dontSendNotification);
        SliderLabel label(slider);
        label.setSize(50, 12);
        label.setColour(juce::Label::textColourId, Colours::PrimaryOne);

        juce::Image expected(juce::Image::ARGB, 50, 12, true);
        {
            juce::Graphics g(expected);
            g.setColour(Colours::PrimaryOne);
            g.setFont(label.getFont());
            // The number is right-aligned in the first 33 of 50 pixels and the unit starts at 35,
            // so the two meet near the same place whatever the digits. The font and colour must be
            // the label's own, because the comparison allows no tolerance.
            g.drawText(c.text, 0, 0, 33, 12, juce::Justification::centredRight, true);
            g.drawText("dB", 35, 0, 14, 12, juce::Justification::centredLeft, true);
        }
        EXPECT_TRUE(gui_test::samePixels(snapshot(label), expected)) << c.value << " should read " << c.text;
        // Two empty images would also compare equal, so the reference must contain some ink.
        EXPECT_GT(gui_test::inkCount(expected), 10);
    }
}

TEST(Switch, KnobIsHalfTheWidthAtTheLeftWhenOffAndTheRightWhenOn)
{
    juce::ToggleButton button("switch");
    // At a width of 40 the knob covers x 0 to 19 when off and 20 to 39 when on. The probes at 19
    // and 20 sit on either side of that border.
    button.setSize(40, 20);
    auto off = snapshot(button);
    EXPECT_PIXEL(off, 2, 2, juce::Colours::white);
    EXPECT_PIXEL(off, 19, 19, juce::Colours::white);
    EXPECT_PIXEL(off, 20, 10, Colours::CardBackground);
    EXPECT_PIXEL(off, 38, 2, Colours::CardBackground);

    button.setToggleState(true, juce::dontSendNotification);
    auto on = snapshot(button);
    EXPECT_PIXEL(on, 19, 10, Colours::ToggleActiveStateBackground);
    EXPECT_PIXEL(on, 20, 0, Colours::PrimaryOne);
    EXPECT_PIXEL(on, 39, 19, Colours::PrimaryOne);

    button.setEnabled(false);
    // The button is still on, so x 30 lies inside the knob, which now takes the disabled colour in
    // place of the accent.
    EXPECT_PIXEL(snapshot(button), 30, 10, Colours::Disabled);
}

TEST(Switch, FollowsTheAccentColourOfTheLookAndFeel)
{
    auto& lf = LookAndFeel::installAsDefault();
    lf.setColour(LookAndFeel::accentColourId, Colours::Palette[3]);
    juce::ToggleButton button("switch");
    button.setSize(40, 20);
    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_PIXEL(snapshot(button), 30, 10, Colours::Palette[3]);
    // Other tests expect the knob and the colour table in the usual accent. A failed EXPECT does
    // not leave the test, so this line still runs.
    lf.setColour(LookAndFeel::accentColourId, Colours::PrimaryOne);
}

TEST(PopupMenuItem, TickedItemIsFilledEvenWithoutTheMouse)
{
    auto& lf = LookAndFeel::installAsDefault();
    struct Case {
        bool highlighted, ticked;
        bool filled;
    } const cases[] = { { false, false, false }, { true, false, true }, { false, true, true } };
    for (auto const& c : cases) {
        juce::Image image(juce::Image::ARGB, 120, 24, true);
        juce::Graphics g(image);
        lf.drawPopupMenuItem(g, { 0, 0, 120, 24 }, false, true, c.highlighted, c.ticked, false, "Item", {}, nullptr,
                             nullptr);
        // The probe at x 110 is far to the right of the short text, so it sees the fill or
        // nothing.
        if (c.filled)
            EXPECT_PIXEL(image, 110, 2, Colours::CardTitle);
        else
            EXPECT_EQ(image.getPixelAt(110, 2).getAlpha(), 0);
        // The 1-pixel margin round the fill stays clear.
        EXPECT_EQ(image.getPixelAt(110, 0).getAlpha(), 0);
    }
}

TEST(PopupMenuItem, TickedItemShowsARoundMarkInTheIconArea)
{
    auto& lf = LookAndFeel::installAsDefault();
    juce::Image image(juce::Image::ARGB, 120, 24, true);
    juce::Graphics g(image);
    lf.drawPopupMenuItem(g, { 0, 0, 120, 24 }, false, true, false, true, false, "Item", {}, nullptr, nullptr);
    // Icon area 27 wide from x 1; the mark's square: side 0.54 * 21, centred.
    bool foundMark = false;
    // Row 12 is the middle of the item. The mark is about 11.3 wide around x 14.5, so it spans
    // roughly 9 to 20 and the scan must cross it. Reading along the row avoids depending on its
    // exact edges.
    for (int x = 4; x < 24 && !foundMark; ++x)
        foundMark = gui_test::near(image.getPixelAt(x, 12), Colours::ActionButtonColour, 10);
    EXPECT_TRUE(foundMark);
}

} // namespace

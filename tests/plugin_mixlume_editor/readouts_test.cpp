// The meter readouts: the number they show, when they turn red, their
// tooltips and their clicks.
#include "meter_test_support.h"

#include "mix-loudness/MeterConfiguration.h"
#include "mix-loudness/MeterReadoff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZEV;
using meter_test::kInf;
using meter_test::kNaN;

TEST(MeterReadouts, NumberWithOneDecimalOrMinusInf)
{
    struct Case {
        float level;
        std::string text;
    };
    // The limit itself counts as -Inf, while -95.96 lies just above it and is printed, rounded to
    // -96.0. A small negative level keeps its sign and reads -0.0.
    const Case cases[] = {
        { -96.0f, "-Inf" }, { -96.5f, "-Inf" }, { -kInf, "-Inf" },  { kNaN, "-Inf" },  { -95.96f, "-96.0" },
        { -23.44f, "-23.4" }, { -23.46f, "-23.5" }, { 0.0f, "0.0" }, { 2.04f, "2.0" }, { -0.04f, "-0.0" },
    };
    for (const MeterConfiguration& configuration :
         { MeterConfiguration(TruePeakMeterConfiguration {}), MeterConfiguration(IntegratedMeterConfiguration {}) }) {
        // A new readout for each configuration, so that the empty text before the first level can
        // be checked. The same readout then runs through all the cases, each text replacing the
        // one before.
        MeterReadoff readout(configuration);
        EXPECT_EQ(readout.getValueText(), "") << "nothing before the first level";
        for (const auto& c : cases) {
            readout.setLeveldB(c.level);
            EXPECT_EQ(readout.getValueText().toStdString(), c.text) << c.level;
        }
    }
}

TEST(MeterReadouts, TruePeakTurnsRedAboveZeroAndStaysRed)
{
    MeterReadoff readout(TruePeakMeterConfiguration {});
    readout.setLeveldB(0.0f);
    EXPECT_FALSE(readout.isClipped()) << "0 dB is no clip";
    readout.setLeveldB(0.1f);
    EXPECT_TRUE(readout.isClipped());
    readout.setLeveldB(-40.0f);
    EXPECT_TRUE(readout.isClipped());
    // Not even silence clears the red state. It holds until resetClipIndicator is called.
    readout.setLeveldB(-kInf);
    EXPECT_TRUE(readout.isClipped());
    readout.resetClipIndicator();
    EXPECT_FALSE(readout.isClipped());
}

TEST(MeterReadouts, LoudnessReadoutsNeverTurnRed)
{
    for (const MeterConfiguration& configuration :
         { MeterConfiguration(ShortTermMeterConfiguration {}), MeterConfiguration(MomentaryMeterConfiguration {}),
           MeterConfiguration(IntegratedMeterConfiguration {}) }) {
        MeterReadoff readout(configuration);
        for (float level : { 0.1f, 20.0f, kInf })
            readout.setLeveldB(level);
        // One check after all three levels is enough for a state that latches: a clip set by 0.1
        // would still show here.
        EXPECT_FALSE(readout.isClipped()) << configuration.shortName;
    }
}

TEST(MeterReadouts, NumberIsBlueAndRedAfterAClip)
{
    MeterReadoff readout(TruePeakMeterConfiguration {});
    readout.setSize(66, 64);
    readout.setLeveldB(-8.8f);
    // Counts the pixels close to a colour inside the number box. The rows end at 41, above the
    // lower outline at y 43. Glyph edges blend with the background, so the checks ask for more
    // than 10 matching pixels, not an exact number.
    auto countNear = [](const juce::Image& image, juce::Colour colour) {
        int n = 0;
        for (int y = 20; y < 42; ++y)
            for (int x = 12; x < 66; ++x)
                n += gui_test::near(image.getPixelAt(x, y), colour, 20) ? 1 : 0;
        return n;
    };
    auto const blue = gui_test::snapshot(readout);
    EXPECT_GT(countNear(blue, Colours::ActionButtonColour), 10);
    // The two colours exclude each other, so no trace of the other one may remain in either
    // picture.
    EXPECT_EQ(countNear(blue, juce::Colours::red), 0);
    readout.setLeveldB(1.0f);
    auto const red = gui_test::snapshot(readout);
    EXPECT_GT(countNear(red, juce::Colours::red), 10);
    EXPECT_EQ(countNear(red, Colours::ActionButtonColour), 0);
    // The box outline: white at 0.8 around (12, 20, 54, 24).
    EXPECT_PIXEL(blue, 12, 30, juce::Colours::white.withAlpha(0.8f));
    // The last column of the box is 12 + 54 - 1 = 65 and its last row is 20 + 24 - 1 = 43.
    EXPECT_PIXEL(blue, 65, 30, juce::Colours::white.withAlpha(0.8f));
    EXPECT_PIXEL(blue, 40, 43, juce::Colours::white.withAlpha(0.8f));
}

TEST(MeterReadouts, ResettableReadoutsSayClickToReset)
{
    struct Case {
        MeterConfiguration configuration;
        juce::String tooltip;
    };
    // The tooltip appears on just the two readouts whose click resets a value in the editor.
    const Case cases[] = {
        { TruePeakMeterConfiguration {}, "click to reset" },
        { ShortTermMeterConfiguration {}, "" },
        { MomentaryMeterConfiguration {}, "" },
        { IntegratedMeterConfiguration {}, "click to reset" },
    };
    for (const auto& c : cases) {
        MeterReadoff readout(c.configuration);
        EXPECT_EQ(readout.getTooltip(), c.tooltip) << c.configuration.shortName;
    }
}

// Keeps the sender of every call, so a test can check both how often a listener was called and for
// which readout.
struct ReadoutClicks : MeterReadoff::Listener {
    std::vector<MeterReadoff*> seen;
    void onMeterReadoffMouseDown(MeterReadoff& readout) override { seen.push_back(&readout); }
};

TEST(MeterReadouts, ClickAnywhereReachesEachListenerOnce)
{
    MeterReadoff readout(TruePeakMeterConfiguration {});
    readout.setBounds(10, 10, 66, 64);
    ReadoutClicks first, second;
    readout.addListener(&first);
    readout.addListener(&second);
    // The second listener is registered twice, yet it must still be called once per click.
    readout.addListener(&second);
    // Declared last, so the window goes first and takes the readout off the desktop while the
    // readout and its listeners still exist.
    meter_test::Window window(readout);
    // One point above the number box, one inside it and one below it, so the whole area of the
    // readout has to respond.
    for (auto const point : { juce::Point<int>(5, 5), juce::Point<int>(40, 30), juce::Point<int>(60, 60) }) {
        window.click(readout, point);
    }
    EXPECT_EQ(first.seen, std::vector<MeterReadoff*>(3, &readout));
    EXPECT_EQ(second.seen, std::vector<MeterReadoff*>(3, &readout));
    readout.removeListener(&first);
    // After the removal only the second listener's count may grow, from 3 to 4.
    window.click(readout, { 40, 30 });
    EXPECT_EQ(first.seen.size(), 3u);
    EXPECT_EQ(second.seen.size(), 4u);
}

} // namespace

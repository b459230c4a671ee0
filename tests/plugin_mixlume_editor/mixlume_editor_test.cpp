// Mixlume's editor hosted with its processor against the real shell: the
// settled layout, readouts and bars that show the processor's values, and
// what each click resets.
#include "meter_test_support.h"

#include "mix-loudness/PluginEditor.h"
#include "plugin_mixlume/MixlumeRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ZEV;
using MixlumeTest::isMinusInfinity;
using MixlumeTest::MixLoudness;

// The rate and block size go to prepareToPlay and also shape the test tone, so the processor
// always sees blocks of exactly the size it was prepared for.
constexpr int kRate = 48000;
constexpr int kBlock = 512;

// The text is "x y width height" relative to the parent component, so a failed layout check prints
// all four numbers at once.
std::string boundsOf(const juce::Component& c) { return c.getBounds().toString().toStdString(); }

// A processor that has metered two seconds of a tone in W with a stem, and
// its editor in a window on the virtual display.
struct HostedEditor : ::testing::Test {
    // Declared ahead of the editor and the window, so the processor is destroyed after both, even
    // if a test ends early.
    MixLoudness processor;
    MixlumeTest::StemWriter stem;
    std::unique_ptr<UI::MixLoudnessEditor> editor;
    std::unique_ptr<meter_test::Window> window;
    // Sample position of the next block. It carries on across calls of play, so a second call
    // continues the tone from where the first stopped.
    long played = 0;

    // The audio is metered before the editor exists, so the processor already holds levels when
    // the editor first polls. Preparing has to come first, because a processor that was never
    // prepared has no meter.
    void SetUp() override
    {
        processor.prepareToPlay(kRate, kBlock);
        play(1.5, 2.0);
        auto* made = processor.createEditor();
        // createEditor hands over ownership as a base pointer. The cast yields null for any other
        // editor class, and the assertion then ends the set-up before the window dereferences it.
        editor.reset(dynamic_cast<UI::MixLoudnessEditor*>(made));
        ASSERT_NE(editor, nullptr) << "createEditor makes Mixlume's own editor";
        window = std::make_unique<meter_test::Window>(*editor);
    }
    void TearDown() override
    {
        // The window shows the editor as a child component, so it leaves the desktop while the
        // editor is still alive.
        window.reset();
        editor.reset();
    }

    // Meters `seconds` of a 1 kHz tone of the given amplitude in W, with a
    // stem a quarter as loud.
    void play(double amplitude, double seconds)
    {
        juce::AudioBuffer<float> buffer(16, kBlock);
        juce::MidiBuffer midi;
        // Only whole blocks are played, so the length rounds up. Two seconds are 96000 samples, or
        // 187.5 blocks, which gives 188 blocks and leaves `played` at 96256. A further 0.2 seconds
        // adds 19 blocks.
        for (long end = played + long(seconds * kRate); played < end; played += kBlock) {
            (void)stem.write(MixlumeTest::sine(amplitude / 4, kBlock, kRate, played));
            // The stem block and the mix block share the same start position, and the stem is
            // written before the processor handles the mix.
            MixlumeTest::fillW(buffer, MixlumeTest::sine(amplitude, kBlock, kRate, played));
            processor.processBlock(buffer, midi);
        }
    }
    MeteringBarSection& section() { return editor->getSection(); }
    // Waits for the next poll.
    void poll()
    {
        // A marker that no real level produces is written into the readout, and the message loop
        // runs until the editor's timer replaces it. A loudness readout does not turn red at high
        // levels, so the marker leaves no clip behind. A failed assertion here leaves only this
        // helper, and the calling test goes on.
        section().getShortTermReadout().setLeveldB(12345.0f);
        ASSERT_TRUE(gui_test::pumpUntil([this] { return section().getShortTermReadout().getValueText() != "12345.0"; }));
    }
    // The expected text for a level, by the same rule as the readouts: one decimal above -96,
    // otherwise -Inf. NaN also gives -Inf, because its comparison is false.
    static juce::String text(float level) { return level > -96.0f ? juce::String(level, 1) : juce::String("-Inf"); }
    void click(juce::Component& c, juce::Point<int> at) { window->click(c, at); }
    // The point lies inside the 66 by 64 readout, within its number box.
    void clickReadout(MeterReadoff& r) { click(r, { 40, 30 }); }
};

// Child bounds are relative to their own parents. The readouts are 64 high with gaps of 8, which
// gives the steps of 72 from y 8 to 80, 152 and 224.
TEST_F(HostedEditor, SettledLayout)
{
    EXPECT_EQ(editor->getWidth(), 360);
    EXPECT_EQ(editor->getHeight(), 480);
    EXPECT_EQ(boundsOf(section()), "0 60 360 400");
    EXPECT_EQ(boundsOf(section().getCard()), "15 0 330 385");
    EXPECT_EQ(boundsOf(section().getMomentaryMeter()), "15 53 100 327");
    EXPECT_EQ(boundsOf(section().getTruePeakMeter()), "125 53 99 327");
    EXPECT_EQ(boundsOf(section().getReadoutColumn()), "234 53 86 327");
    EXPECT_EQ(boundsOf(section().getTruePeakReadout()), "10 8 66 64");
    EXPECT_EQ(boundsOf(section().getShortTermReadout()), "10 80 66 64");
    EXPECT_EQ(boundsOf(section().getMomentaryReadout()), "10 152 66 64");
    EXPECT_EQ(boundsOf(section().getIntegratedReadout()), "10 224 66 64");
    // A second layout pass changes nothing.
    editor->resized();
    EXPECT_EQ(boundsOf(section().getTruePeakMeter()), "125 53 99 327");
    EXPECT_EQ(boundsOf(section().getCard()), "15 0 330 385");
    // In JUCE, -1 tells the host that no parameter belongs to the component under the mouse. The
    // meter reports this even though a click on its bar changes a parameter.
    EXPECT_EQ(editor->getControlParameterIndex(section().getMomentaryMeter()), -1);
}

TEST_F(HostedEditor, ReadoutsAndBarsShowTheProcessorsValues)
{
    poll();
    // Without a finite value the comparisons below could pass with -Inf on both sides.
    ASSERT_TRUE(std::isfinite(processor.getIntegratedLoudness()));
    // No audio is processed after the poll, so the processor's values stand still and the texts
    // can be compared exactly.
    EXPECT_EQ(section().getTruePeakReadout().getValueText(), text(processor.getAllTimePeakLevel()));
    EXPECT_EQ(section().getShortTermReadout().getValueText(), text(processor.getShortTermLoudness()));
    EXPECT_EQ(section().getMomentaryReadout().getValueText(), text(processor.getMomentaryLoudness()));
    EXPECT_EQ(section().getIntegratedReadout().getValueText(), text(processor.getIntegratedLoudness()));
    EXPECT_TRUE(section().getTruePeakReadout().isClipped()) << "a peak of 1.5 is above 0 dB";
    EXPECT_TRUE(section().getTruePeakMeter().isClipped());

    // The bars reach the current values after two animation steps.
    auto visible = [](float level, int topDb, float rangeDb) {
        // Expected bar height out of 238 rows. With a top of -10 and a range of 68, a level of -44
        // gives f = 0.5, then int(119 - 1) = 118 rows hidden and 120 visible. At or below the
        // bottom of the scale 237 rows are hidden, so one row stays visible.
        float const f = juce::jlimit(0.0f, 1.0f, (level - float(topDb)) / rangeDb + 1.0f);
        return 238 - juce::jmax(0, int((1.0f - f) * 238.0f - 1.0f));
    };
    int const momentary = visible(processor.getMomentaryLoudness(), -10, 68.0f);
    // The bar follows the current peak, while the readout above shows the highest peak so far.
    int const peak = visible(processor.getPeakLevel(), 6, 102.0f);
    auto& momentaryBar = section().getMomentaryMeter().getBarAnimation();
    auto& peakBar = section().getTruePeakMeter().getBarAnimation();
    EXPECT_TRUE(gui_test::pumpUntil([&] {
        return momentaryBar.getVisibleBarHeight() == momentary && peakBar.getVisibleBarHeight() == peak;
    })) << "the bars did not reach the levels: momentary " << momentaryBar.getVisibleBarHeight() << " of "
        << momentary << ", peak " << peakBar.getVisibleBarHeight() << " of " << peak;
    // The target marker shows the processor's target level.
    auto* target = section().getMomentaryMeter().getBarAnimation().getTargetMarker();
    ASSERT_NE(target, nullptr);
    // The -18 target lies 8 dB below the top of the scale, which is 8 * 238 / 68 = 28 rows. The
    // marker's own offset of 12 makes it pixel 40.
    EXPECT_EQ(target->getMarkerPixel(), 40);
    EXPECT_EQ(target->getLabelText(), "-18.00");
}

TEST_F(HostedEditor, LampClickResetsTheHighestPeak)
{
    play(0.25, 0.2); // quieter audio from here on (the meter lags one block)
    poll();
    // The clip from the loud start is still lit although the audio is now quiet, so the click has
    // something to clear.
    ASSERT_TRUE(section().getTruePeakMeter().isClipped());
    float const integrated = processor.getIntegratedLoudness();
    click(section().getTruePeakMeter(), { 16, 21 });
    // These checks run before another poll, so the click itself must have cleared both the lamp
    // and the readout and reset the processor.
    EXPECT_FALSE(section().getTruePeakMeter().isClipped());
    EXPECT_FALSE(section().getTruePeakReadout().isClipped());
    EXPECT_TRUE(isMinusInfinity(processor.getAllTimePeakLevel()));
    EXPECT_EQ(processor.getIntegratedLoudness(), integrated);
    // The next poll must not bring the old peak back from the processor.
    poll();
    EXPECT_EQ(section().getTruePeakReadout().getValueText(), "-Inf");
    // Quieter audio: the readout shows the new running maximum.
    play(0.25, 0.2);
    poll();
    EXPECT_EQ(section().getTruePeakReadout().getValueText(), text(processor.getAllTimePeakLevel()));
    // An amplitude of 0.25 peaks near -12 dB, so the new maximum stays below the clip threshold.
    EXPECT_LT(processor.getAllTimePeakLevel(), 0.0f);
    EXPECT_FALSE(section().getTruePeakReadout().isClipped());
}

// No poll follows the click, so all the changes checked here come from the click alone.
TEST_F(HostedEditor, TruePeakReadoutClickDoesWhatTheLampDoes)
{
    poll();
    float const integrated = processor.getIntegratedLoudness();
    clickReadout(section().getTruePeakReadout());
    EXPECT_FALSE(section().getTruePeakMeter().isClipped());
    EXPECT_FALSE(section().getTruePeakReadout().isClipped());
    EXPECT_TRUE(isMinusInfinity(processor.getAllTimePeakLevel()));
    EXPECT_EQ(processor.getIntegratedLoudness(), integrated);
}

TEST_F(HostedEditor, IntegratedReadoutClickRestartsTheIntegratedLoudness)
{
    poll();
    float const peak = processor.getAllTimePeakLevel();
    clickReadout(section().getIntegratedReadout());
    EXPECT_TRUE(isMinusInfinity(processor.getIntegratedLoudness()));
    EXPECT_EQ(processor.getAllTimePeakLevel(), peak);
    // Restarting the integrated loudness must leave the clip state as it was.
    EXPECT_TRUE(section().getTruePeakMeter().isClipped());
    poll();
    EXPECT_EQ(section().getIntegratedReadout().getValueText(), "-Inf");
}

TEST_F(HostedEditor, OtherClicksResetNothing)
{
    poll();
    float const peak = processor.getAllTimePeakLevel();
    float const integrated = processor.getIntegratedLoudness();
    clickReadout(section().getShortTermReadout());
    clickReadout(section().getMomentaryReadout());
    click(section().getTruePeakMeter(), { 16, 150 }); // the bar, not the lamp
    // Only the peak, the integrated loudness and the clip state are compared afterwards, not the
    // momentary target.
    click(section().getMomentaryMeter(), { 78, 21 }); // where a lamp would be
    EXPECT_EQ(processor.getAllTimePeakLevel(), peak);
    EXPECT_EQ(processor.getIntegratedLoudness(), integrated);
    EXPECT_TRUE(section().getTruePeakMeter().isClipped());
    EXPECT_TRUE(section().getTruePeakReadout().isClipped());
}

TEST_F(HostedEditor, BarClickMovesTheTargetAndResetsNothing)
{
    poll();
    float const peak = processor.getAllTimePeakLevel();
    float const integrated = processor.getIntegratedLoudness();
    // Bar-area y 40 is meter y 56.
    click(section().getMomentaryMeter(), { 78, 56 });
    // The scale starts at bar-area y 14, so y 40 is 26 rows down. At 68 dB over 238 rows that is
    // 7.43 dB below -10, or about -17.43. The marker then sits at 26 + 12 = 38.
    EXPECT_NEAR(processor.momentaryParameter->getDenormalisedValue(), -10.0 - 26.0 * 68.0 / 238.0, 1e-4);
    EXPECT_EQ(section().getMomentaryMeter().getBarAnimation().getTargetMarker()->getMarkerPixel(), 38);
    EXPECT_EQ(processor.getAllTimePeakLevel(), peak);
    EXPECT_EQ(processor.getIntegratedLoudness(), integrated);
}

TEST(MixlumeEditor, SilentInputReadsMinusInfAndShowsTheLowestRows)
{
    MixLoudness processor;
    processor.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(16, kBlock);
    juce::MidiBuffer midi;
    for (int k = 0; k < 40; ++k) {
        // processBlock works in place on the buffer, so it is cleared again before each block to
        // keep the input silent.
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto& section = dynamic_cast<UI::MixLoudnessEditor&>(*editor).getSection();
    // The readouts are checked with no message loop in between, so this direct call has to fill
    // them.
    section.updateUI();
    for (auto* readout : { &section.getTruePeakReadout(), &section.getShortTermReadout(), &section.getMomentaryReadout(),
                           &section.getIntegratedReadout() })
        EXPECT_EQ(readout->getValueText(), "-Inf");
    // Fixed time: the bars must NOT rise from the bottom over two animation steps.
    gui_test::pump(150);
    // One row is the lowest height a bar takes, since a level below the scale is clamped to its
    // bottom.
    EXPECT_EQ(section.getMomentaryMeter().getBarAnimation().getVisibleBarHeight(), 1);
    EXPECT_EQ(section.getTruePeakMeter().getBarAnimation().getVisibleBarHeight(), 1);
}

TEST(MixlumeEditor, PollsBeforeTheProcessorHasAMeter)
{
    MixLoudness processor; // never prepared: no meter
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    // Fixed time: several polls find no meter, and none may fail or show a level.
    gui_test::pump(250);
    auto& section = dynamic_cast<UI::MixLoudnessEditor&>(*editor).getSection();
    // A readout that was never given a level shows an empty text, so -Inf means that the polls did
    // reach the readouts.
    EXPECT_EQ(section.getTruePeakReadout().getValueText(), "-Inf");
    EXPECT_EQ(section.getIntegratedReadout().getValueText(), "-Inf");
}

} // namespace

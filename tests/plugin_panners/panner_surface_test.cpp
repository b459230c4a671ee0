// The panner surface and its pucks driven through JUCE's mouse dispatch:
// latching, drags, group drags, pointer wrapping, and the host gestures
// and parameter values that result.
#include "panner_rig.h"

#include "spatialiser/editor/Panner2d.h"

#include <cmath>

namespace {

using namespace ZEV;
using panner_test::HostLog;
using panner_test::MouseWindow;
using Src = Audio::Source;

// The panner lies at (50, 20) in the window, and offset must repeat the position given in SetUp or
// the synthetic events miss the pucks. With 500 pixels for 10 m, 50 pixels are one metre. The
// listener is added after the first refresh, so the log starts empty.
struct SurfaceFixture : ::testing::Test {
    Audio::ZEVSpatialiser processor;
    HostLog log;
    MouseWindow window { 600, 540 };
    Panner2d panner { processor };
    juce::Point<float> const offset { 50.0f, 20.0f };

    void SetUp() override
    {
        window.addAndMakeVisible(panner);
        panner.setBounds(50, 20, 500, 500);
        panner.updateUiFromProcessor();
        processor.addListener(&log);
        gui_test::pump(50);
    }
    void TearDown() override { processor.removeListener(&log); }

    AudioParameter& param(int source, int index) { return *processor.getAudioSource(source).getParameter(index); }
    std::string idx(int source, int index) { return std::to_string(param(source, index).getParameterIndex()); }
    // Writes only the parameters. The puck itself moves at the next updateUiFromProcessor, so a
    // test has to call that before it reads positions.
    void place(int source, float azimuth, float distance)
    {
        param(source, Src::Azimuth).setDenormalisedValue(azimuth, false);
        param(source, Src::Distance).setDenormalisedValue(distance, false);
    }
    PannerTracker& puck(int i) { return *panner.getHandles()[i]; }
    juce::Point<float> onWindow(juce::Point<float> local) { return local + offset; }
    juce::Point<float> puckOnWindow(int i) { return onWindow(puck(i).getPuckCentre()); }
    // Leaves out the value changes, whose number depends on how many moves a drag is split into:
    // HostLog merges only equal neighbours, and azimuth and distance alternate. What remains is
    // the order of begins and ends.
    std::vector<std::string> bracketsOnly() const
    {
        std::vector<std::string> out;
        for (auto const& e : log.events)
            if (e.rfind("change", 0) != 0)
                out.push_back(e);
        return out;
    }
};

TEST_F(SurfaceFixture, AClickLatchesTheNextMoveBeginsTheGestureAndAClickEndsIt)
{
    // Another source is selected beforehand, so that finding 0 afterwards proves the click
    // selected it.
    processor.selectedSource.store(3);
    ASSERT_EQ(puck(0).getPuckCentre(), juce::Point<float>(250, 200)); // azimuth 0, 1 m at a 10 m map
    window.down(puckOnWindow(0));
    window.up(puckOnWindow(0));
    EXPECT_TRUE(puck(0).isLatched());
    EXPECT_TRUE(puck(0).isHighlighted());
    EXPECT_EQ(processor.selectedSource.load(), 0);
    // A click alone latches and selects but opens no gesture; the host hears of the puck only when
    // it moves.
    EXPECT_TRUE(log.events.empty());

    // The latched puck follows the pointer: (350, 250) is 2 m to the right.
    window.move(onWindow({ 350, 250 }));
    EXPECT_EQ(puck(0).getPuckCentre(), juce::Point<float>(350, 250));
    EXPECT_NEAR(param(0, Src::Azimuth).getDenormalisedValue(), 90.0, 1e-4);
    EXPECT_NEAR(param(0, Src::Distance).getDenormalisedValue(), 2.0, 1e-4);
    // Moves over the puck itself leave it where it is.
    window.move(onWindow({ 353, 252 }));
    EXPECT_EQ(puck(0).getPuckCentre(), juce::Point<float>(350, 250));

    // The second click is made where the pointer already is, inside the puck. It unlatches the
    // puck and closes the gesture without writing new values, so the log ends with the two end
    // events.
    window.down(onWindow({ 353, 252 }));
    window.up(onWindow({ 353, 252 }));
    EXPECT_FALSE(puck(0).isLatched());
    std::string const az = idx(0, Src::Azimuth), dist = idx(0, Src::Distance);
    EXPECT_EQ(log.events, (std::vector<std::string> { "begin " + az, "begin " + dist, "change " + az,
                                                      "change " + dist, "end " + az, "end " + dist }));
    EXPECT_FALSE(param(0, Src::Azimuth).isAutomating());
}

TEST_F(SurfaceFixture, ADragMovesThePuckAndItsReleaseEndsTheGestureAndSelectsTheSource)
{
    processor.selectedSource.store(5);
    window.down(puckOnWindow(0));
    // The steps start from y = 200: the first is 5 pixels away, the second 20, past the latching
    // limit of 10. The last one is 100 pixels above the centre, which is 2 m straight ahead.
    for (float y : { 195.0f, 180.0f, 160.0f, 150.0f })
        window.drag(onWindow({ 250, y }));
    EXPECT_TRUE(puck(0).isLatched()); // more than 10 px latches at once
    window.up(onWindow({ 250, 150 }));
    EXPECT_FALSE(puck(0).isLatched());
    EXPECT_TRUE(puck(0).isHighlighted());
    EXPECT_EQ(processor.selectedSource.load(), 0);
    EXPECT_EQ(puck(0).getPuckCentre(), juce::Point<float>(250, 150));
    EXPECT_NEAR(param(0, Src::Azimuth).getDenormalisedValue(), 0.0, 1e-4);
    EXPECT_NEAR(param(0, Src::Distance).getDenormalisedValue(), 2.0, 1e-4);
    std::string const az = idx(0, Src::Azimuth), dist = idx(0, Src::Distance);
    EXPECT_EQ(bracketsOnly(), (std::vector<std::string> { "begin " + az, "begin " + dist, "end " + az, "end " + dist }));
    // The end must come last: a change after it would reach the host outside the gesture.
    EXPECT_EQ(log.events.back(), "end " + dist);
    // Elevation is not the 2D map's to write.
    EXPECT_EQ(log.events.end(), std::find(log.events.begin(), log.events.end(), "begin " + idx(0, Src::Elevation)));
}

TEST_F(SurfaceFixture, ARubberBandSelectsAGroupThatMovesTogether)
{
    processor.setInputType(SevenPointZero);
    place(2, -90.0f, 2.0f); // (150, 250)
    place(3, 180.0f, 2.0f); // (250, 350)
    panner.updateUiFromProcessor();
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(puck(i).isVisible()) << i;

    // The press has to land on empty map, since on a puck it would start a drag. The band from
    // (120, 230) to (280, 370) encloses both placed pucks at (150, 250) and (250, 350).
    window.down(onWindow({ 120, 230 }));
    for (juce::Point<float> p : { juce::Point<float>(200, 300), { 280, 370 } })
        window.drag(onWindow(p));
    window.up(onWindow({ 280, 370 }));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(processor.getAudioSource(i).selected, i == 2 || i == 3) << i;
    // Clears the log so that the counts at the end cover the group drag alone.
    log.events.clear();

    // Both centres are read before the press, as the expected positions are offsets from here and
    // the pucks move with the drag.
    auto const start2 = puck(2).getPuckCentre(), start3 = puck(3).getPuckCentre();
    window.down(onWindow(start2));
    EXPECT_TRUE(puck(3).isHighlighted());
    for (float dx : { 10.0f, 20.0f, 30.0f })
        window.drag(onWindow(start2 + juce::Point<float>(dx, 0)));
    window.up(onWindow(start2 + juce::Point<float>(30, 0)));
    EXPECT_EQ(puck(2).getPuckCentre(), start2 + juce::Point<float>(30, 0));
    EXPECT_EQ(puck(3).getPuckCentre(), start3 + juce::Point<float>(30, 0));
    // Back through the map's closed form: u = x / 50 - 5, v = 5 - y / 50.
    for (int source : { 2, 3 }) {
        // The 30 pixels are 0.6 m. Puck 2 ends at u = -1.4, v = 0, which is -90 degrees at 1.4 m.
        // Puck 3 ends at u = 0.6, v = -2, about 163.3 degrees at 2.09 m, so a sideways move
        // changes both values.
        auto const c = puck(source).getPuckCentre();
        double const u = c.x / 50.0 - 5.0, v = 5.0 - c.y / 50.0;
        EXPECT_NEAR(param(source, Src::Azimuth).getDenormalisedValue(), std::atan2(u, v) * 180.0 / M_PI, 1e-3);
        EXPECT_NEAR(param(source, Src::Distance).getDenormalisedValue(), std::hypot(u, v), 1e-4);
    }
    auto const brackets = bracketsOnly();
    // Three drag steps on two pucks must still give one begin and one end for each parameter. An
    // extra begin or a missing end would leave the host with an unbalanced gesture.
    for (int source : { 2, 3 })
        for (int p : { Src::Azimuth, Src::Distance })
            for (const char* kind : { "begin ", "end " })
                EXPECT_EQ(std::count(brackets.begin(), brackets.end(), kind + idx(source, p)), 1)
                    << kind << source << " " << p;
    EXPECT_EQ(processor.selectedSource.load(), 2);
}

TEST_F(SurfaceFixture, PointerLeavingAWrapAroundSurfaceComesBackOnTheOtherSide)
{
    struct Case {
        bool wrap;
        float expectedLocalX;
    };
    // The pointer is at -30 in the panner's coordinates. With wrapping it comes back at 500 - 30 =
    // 470, without it stops at the edge, 0. The pointer on the screen and the puck both have to
    // end up there.
    for (auto c : { Case { true, 470.0f }, Case { false, 0.0f } }) {
        panner.setPucksToWraparound(c.wrap);
        puck(0).setLatched(true);
        window.move({ 20.0f, 270.0f }); // 30 px left of the surface
        auto const surface = panner.getScreenPosition().toFloat();
        gui_test::pump(30);
        EXPECT_NEAR(static_cast<float>(juce::Desktop::getMousePosition().x), surface.x + c.expectedLocalX, 1.0f) << c.wrap;
        EXPECT_EQ(puck(0).getPuckCentre().x, c.expectedLocalX) << c.wrap;
        // The puck is unlatched before the pointer moves on, or it would follow. The mouse state
        // of all pucks is cleared and the pointer parked, so the second case does not start from
        // what the first one left.
        puck(0).setLatched(false);
        window.move({ 590.0f, 530.0f });
        for (auto* p : panner.getHandles())
            p->clearMouseDown();
        MouseWindow::parkPointer();
        gui_test::pump(30);
    }
}

TEST_F(SurfaceFixture, AWrapAroundSurfaceNeverLaidOutIgnoresThePointer)
{
    // This panner has no bounds, so its width is 0 and there is no other side for the pointer to
    // come back on. The latch must survive the move unchanged.
    Panner2d unsized(processor);
    unsized.setPucksToWraparound(true);
    unsized.getHandles()[0]->setLatched(true);
    window.move({ 300.0f, 30.0f }); // reaches the unsized surface as global listener
    EXPECT_TRUE(unsized.getHandles()[0]->isLatched());
    unsized.getHandles()[0]->setLatched(false);
    unsized.getHandles()[0]->clearMouseDown();
    // Both panners work on the same processor, so the test switches automation of source 0 off by
    // hand instead of leaving it to either panner.
    processor.getAudioSource(0).getParameter(Src::Azimuth)->setAutomating(false);
    processor.getAudioSource(0).getParameter(Src::Distance)->setAutomating(false);
    MouseWindow::parkPointer();
}

TEST_F(SurfaceFixture, AWrapAroundPuckNearAnEdgeShowsItsTwinOnTheOtherSide)
{
    panner.setPucksToWraparound(true);
    // The puck covers x from 5 to 25, and the twin is the same rectangle moved by one surface
    // width, so it starts at 505. At 250 the puck is far from both borders and the twin is hidden
    // again.
    puck(0).setPuckCentre(15, 100); // left edge 5 px from the border, less than its width
    auto* twin = puck(0).twin;
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->isVisible());
    EXPECT_EQ(twin->getBounds(), puck(0).getBounds().translated(500, 0));
    puck(0).setPuckCentre(250, 100);
    EXPECT_FALSE(twin->isVisible());
}

TEST_F(SurfaceFixture, InputTypesShowTheirNumberOfPucksAndArrows)
{
    struct Case {
        InputTypes type;
        int shown;
    };
    for (auto c : { Case { Left, 1 }, { Right, 1 }, { Mixdown, 1 }, { Stereo, 2 }, { Quad, 4 }, { FivePointZero, 5 },
                    { SixPointZero, 6 }, { SevenPointZero, 7 }, { BFormatFuMa1st, 0 }, { BFormatAmbiX1st, 0 },
                    { BFormatAmbiX2nd, 0 }, { BFormatAmbiX3rd, 0 } }) {
        // One panner goes through all the cases in turn, so each call also has to hide what the
        // one before had shown: the first B-format case follows seven visible pucks and must leave
        // none. The inner loop therefore checks all seven, not just the shown ones.
        panner.activateHandlesForInput(c.type);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(puck(i).isVisible(), i < c.shown) << c.type << " puck " << i;
    }
}

} // namespace

// The equirectangular panner without a video: the mapping between
// directions and pixels, the bubble text, the tracked rectangle's size, the
// veil's strength, the "G" key, switching tracking on and off with its host
// gestures, and the failure card.
#include "panner_rig.h"

#include "spatialiser/PannerEquirect.h"
#include "spatialiser/VideoLoader.h"

#include <cmath>

namespace {

using namespace ZEV;
using panner_test::HostLog;
using panner_test::MouseWindow;
using Src = Audio::Source;

struct EquirectFixture : ::testing::Test {
    Audio::ZEVSpatialiser processor;
    HostLog log;
    MouseWindow window { 900, 500 };
    PannerEquirect panner { processor };

    void SetUp() override
    {
        window.addAndMakeVisible(panner);
        panner.setBounds(50, 20, 800, 400);
        panner.updateUiFromProcessor();
        gui_test::pump(50);
        processor.addListener(&log);
    }
    void TearDown() override { processor.removeListener(&log); }
    std::string idx(int source, int index)
    {
        return std::to_string(processor.getAudioSource(source).getParameter(index)->getParameterIndex());
    }
};

TEST_F(EquirectFixture, MapsDirectionsToPixelsAndBack)
{
    struct Case {
        float azimuth, elevation, x, y;
    };
    for (auto const& c : { Case { -180, 0, 0, 200 }, Case { 180, 0, 800, 200 }, Case { 0, 0, 400, 200 },
                           Case { -200, 100, 0, 0 }, Case { 250, -120, 800, 400 }, Case { 90, 90, 600, 0 },
                           Case { -90, -45, 200, 300 } }) {
        auto const p = panner.getPixelPosition({ c.azimuth, c.elevation, 1.0f });
        EXPECT_FLOAT_EQ(p.x, c.x) << c.azimuth;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.elevation;
    }
    auto const back = panner.getSourcePosition({ 600.0f, 100.0f });
    EXPECT_FLOAT_EQ(back.azimuth, 90.0f);
    EXPECT_FLOAT_EQ(back.elevation, 45.0f);
    EXPECT_FLOAT_EQ(back.distance, 0.0f);
    auto const outside = panner.getSourcePosition({ -30.0f, 900.0f });
    EXPECT_FLOAT_EQ(outside.azimuth, -180.0f);
    EXPECT_FLOAT_EQ(outside.elevation, -90.0f);
    EXPECT_EQ(panner.getBubbleDescriptionForHandle({ -35.9f, 12.7f, 1.0f }), "-35, 12");
    EXPECT_TRUE(panner.mustNotifyAzimuthParams());
    EXPECT_TRUE(panner.mustNotifyElevationParams());
    EXPECT_FALSE(panner.mustNotifyDistanceParams());
}

TEST_F(EquirectFixture, TrackedRectangleAcrossTheSeamGivesItsCentre)
{
    struct Case {
        float left, right, top, bottom, azimuth, elevation;
    };
    for (auto const& c : { Case { 170, -161, 10, -10, -175.5f, 0 }, Case { 179, -140, 30, 20, -160.5f, 25 },
                           Case { 175, -175, 0, -20, 180, -10 }, Case { 160, 178, 5, 5, 169, 5 },
                           Case { -178, -160, -40, -60, -169, -50 }, Case { -30, 40, 60, 20, 5, 40 } }) {
        auto const direction = panner.trackedDirection(panner.getPixelPosition({ c.left, c.top, 1.0f }),
                                                       panner.getPixelPosition({ c.right, c.bottom, 1.0f }));
        // Azimuths compared round the circle: -180 and 180 are one direction.
        float const off = std::remainder(direction.azimuth - c.azimuth, 360.0f);
        EXPECT_NEAR(off, 0.0f, 0.01f) << c.left << " to " << c.right << " gave " << direction.azimuth;
        EXPECT_NEAR(direction.elevation, c.elevation, 0.01f) << c.left << " to " << c.right;
    }
}

TEST(EquirectSizes, SeamKeepsTheWidthAndFifteenPixelsIsTheLeast)
{
    EXPECT_EQ(PannerEquirect::trackedSize(100, 50, 160, 90, 800), juce::Point<int>(60, 40));
    EXPECT_EQ(PannerEquirect::trackedSize(790, 50, 30, 90, 800), juce::Point<int>(40, 40)) << "W + x2 - x1";
    EXPECT_EQ(PannerEquirect::trackedSize(100, 50, 105, 52, 800), juce::Point<int>(15, 15));
    EXPECT_EQ(PannerEquirect::trackedSize(100, 50, 100, 50, 800), juce::Point<int>(15, 15));
}

TEST(EquirectVeil, FollowsTheSharedOpacity)
{
    EXPECT_FLOAT_EQ(PannerEquirect::veilAlpha(40.0f), 0.28f);
    EXPECT_FLOAT_EQ(PannerEquirect::veilAlpha(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(PannerEquirect::veilAlpha(100.0f), 0.7f);
    EXPECT_FLOAT_EQ(PannerEquirect::veilAlpha(130.0f), 0.7f);
}

TEST_F(EquirectFixture, GInvertsTheGridAndPassesTheKeyOn)
{
    bool const before = processor.equirectGridVisible.load();
    EXPECT_FALSE(panner.keyPressed(juce::KeyPress('g')));
    EXPECT_EQ(processor.equirectGridVisible.load(), !before);
    EXPECT_FALSE(panner.keyPressed(juce::KeyPress('g')));
    EXPECT_EQ(processor.equirectGridVisible.load(), before);
    EXPECT_FALSE(panner.keyPressed(juce::KeyPress('h')));
    EXPECT_EQ(processor.equirectGridVisible.load(), before);
}

TEST_F(EquirectFixture, TrackingTakesTheNextFreeHighlightedPuck)
{
    panner.enableTracking(true);
    EXPECT_EQ(panner.getTrackedSourceIndex(), -1) << "nothing highlighted";

    panner.getHandles()[2]->highlight(true);
    panner.getHandles()[4]->highlight(true);
    panner.enableTracking(true);
    EXPECT_EQ(panner.getTrackedSourceIndex(), 2);
    EXPECT_TRUE(panner.isTrackerEnabled(2));
    // The host's write gestures of azimuth and elevation open here, on the message thread.
    EXPECT_EQ(log.events, (std::vector<std::string> { "begin " + idx(2, Src::Azimuth), "begin " + idx(2, Src::Elevation) }));
    EXPECT_TRUE(processor.getAudioSource(2).getParameter(Src::Azimuth)->isAutomating());
    EXPECT_FALSE(processor.getAudioSource(2).getParameter(Src::Distance)->isAutomating());

    panner.enableTracking(true);
    EXPECT_EQ(panner.getTrackedSourceIndex(), 4);
    EXPECT_TRUE(panner.isTrackerEnabled(4));
    panner.enableTracking(true);
    EXPECT_EQ(panner.getTrackedSourceIndex(), 4) << "no free highlighted puck left";

    log.events.clear();
    panner.enableTracking(false);
    EXPECT_EQ(panner.getTrackedSourceIndex(), -1);
    EXPECT_FALSE(panner.isTrackerEnabled(4));
    EXPECT_TRUE(panner.isTrackerEnabled(2));
    EXPECT_EQ(log.events, (std::vector<std::string> { "end " + idx(4, Src::Azimuth), "end " + idx(4, Src::Elevation) }));
    panner.enableTracking(false);
    EXPECT_EQ(panner.getTrackedSourceIndex(), -1);
}

TEST_F(EquirectFixture, ClosingTheViewEndsTheTrackedSourcesGestures)
{
    auto closing = std::make_unique<PannerEquirect>(processor);
    window.addAndMakeVisible(*closing);
    closing->setBounds(50, 20, 800, 400);
    closing->updateUiFromProcessor();
    gui_test::pump(20);
    closing->getHandles()[3]->highlight(true);
    closing->enableTracking(true);
    ASSERT_EQ(closing->getTrackedSourceIndex(), 3);
    ASSERT_EQ(log.events.size(), 2u);

    closing.reset();
    EXPECT_EQ(log.events, (std::vector<std::string> { "begin " + idx(3, Src::Azimuth), "begin " + idx(3, Src::Elevation),
                                                      "end " + idx(3, Src::Azimuth), "end " + idx(3, Src::Elevation) }));
    EXPECT_FALSE(processor.getAudioSource(3).getParameter(Src::Azimuth)->isAutomating());
    EXPECT_FALSE(processor.getAudioSource(3).getParameter(Src::Elevation)->isAutomating());
}

struct ChangeCounter : juce::ChangeListener {
    int count = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
};

TEST_F(EquirectFixture, ClosingTheFailureCardClearsTheFailure)
{
    ChangeCounter changes;
    panner.addChangeListener(&changes);
    EXPECT_FALSE(panner.displayingTrackerError());
    panner.showTrackerFailedDialog();
    auto& card = panner.getTrackerFailedDialog();
    EXPECT_TRUE(card.isOnDesktop());
    EXPECT_EQ(card.getScreenBounds(), juce::Rectangle<int>(panner.getScreenX() + 800 - 135, panner.getScreenY() + 150, 145, 30));
    auto const image = gui_test::snapshot(card);
    EXPECT_GT(gui_test::inkCount(image), 0);
    card.buttonClicked(nullptr);
    EXPECT_FALSE(card.isVisible());
    gui_test::pump(50);
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(panner.displayingTrackerError());
    panner.removeChangeListener(&changes);
    card.removeFromDesktop();
}

TEST_F(EquirectFixture, WithoutVideoShowsTheLoaderAndHidesThePucks)
{
    ASSERT_TRUE(gui_test::pumpUntil([&] { return panner.getVideoLoader().isVisible(); }, 2000));
    auto const bounds = panner.getVideoLoader().getBounds();
    EXPECT_EQ(bounds.getWidth(), 300);
    EXPECT_EQ(bounds.getHeight(), 144);
    EXPECT_EQ(bounds.getCentre(), panner.getLocalBounds().getCentre());
    juce::Image image(juce::Image::ARGB, 8, 8, true);
    juce::Graphics g(image);
    panner.paint(g);
    for (auto* puck : panner.getHandles())
        EXPECT_FALSE(puck->isVisible());
}

} // namespace

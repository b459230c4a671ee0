// The equirectangular panner without a video: the mapping between
// directions and pixels, the bubble text, the tracked rectangle's size, the
// veil's strength, the "G" key, switching tracking on and off with its host
// gestures, and a tracking failure with its failure button and card.
#include "panner_rig.h"

#include "blob_clip.h"
#include "video_rig.h"

#include "spatialiser/editor/PannerEquirect.h"
#include "spatialiser/editor/PannerView.h"
#include "spatialiser/editor/VideoLoader.h"

#include <cmath>
#include <map>
#include <mutex>

namespace {

using namespace ZEV;
using panner_test::HostLog;
using panner_test::MouseWindow;
using Src = Audio::Source;

// The processor and the log are declared before the panner and so outlive it. The listener is
// added only after the first refresh, which keeps set-up events out of the log, and it is removed
// in TearDown while both the log and the processor still exist.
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
    // Gives the host's parameter index as text, in the form HostLog puts after "begin " and "end
    // ", so expected events can be put together by joining strings.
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
    // On 800 x 400 pixels x = (azimuth + 180) / 360 * 800 and y = (90 - elevation) / 180 * 400, so
    // (-90, -45) lands on (200, 300). Angles beyond the range stop at the border instead of
    // wrapping: -200 gives x = 0. The azimuths -180 and 180 are one direction but map to opposite
    // edges.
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
    // The picture carries no distance, so the way back fills in 0. This goes with
    // mustNotifyDistanceParams being false below: a caller must not write this 0 to the source.
    EXPECT_FLOAT_EQ(back.distance, 0.0f);
    // Pixels outside the surface are clamped as well: x = -30 counts as the left edge and y = 900
    // as the bottom one.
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
    // A right edge with a smaller azimuth than the left one means the rectangle crosses the seam.
    // From 170 to -161 it runs on to 199, so the centre is 184.5, which is -175.5. The plain mean
    // of 4.5 would point almost the opposite way. The elevation has no seam and is the mean of top
    // and bottom.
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
    // The rectangle starts at 790 and ends at 30 past the seam, so its width is 800 + 30 - 790 =
    // 40 rather than -760.
    EXPECT_EQ(PannerEquirect::trackedSize(790, 50, 30, 90, 800), juce::Point<int>(40, 40)) << "W + x2 - x1";
    EXPECT_EQ(PannerEquirect::trackedSize(100, 50, 105, 52, 800), juce::Point<int>(15, 15));
    // Equal corners count as an empty rectangle raised to the least size, not as one that goes the
    // whole way round.
    EXPECT_EQ(PannerEquirect::trackedSize(100, 50, 100, 50, 800), juce::Point<int>(15, 15));
}

TEST(EquirectVeil, FollowsTheSharedOpacity)
{
    // The alpha is 0.7 times the opacity in percent: 40 gives 0.28. Values over 100 stay at 0.7,
    // so the veil does not become fully opaque.
    EXPECT_FLOAT_EQ(PannerEquirect::veilAlpha(40.0f), 0.28f);
    EXPECT_FLOAT_EQ(PannerEquirect::veilAlpha(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(PannerEquirect::veilAlpha(100.0f), 0.7f);
    EXPECT_FLOAT_EQ(PannerEquirect::veilAlpha(130.0f), 0.7f);
}

TEST_F(EquirectFixture, GInvertsTheGridAndPassesTheKeyOn)
{
    // The flag is compared with its starting value rather than with a fixed one, so the test holds
    // for either default. Unlike the 2D map's test, this one looks only at the processor's flag
    // and needs no refresh.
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

    // Two pucks are highlighted so that the order shows: each call to enableTracking(true) takes
    // the lowest one not yet tracked, first 2 and then 4, and a third call finds none and keeps 4.
    panner.getHandles()[2]->highlight(true);
    panner.getHandles()[4]->highlight(true);
    panner.enableTracking(true);
    EXPECT_EQ(panner.getTrackedSourceIndex(), 2);
    EXPECT_TRUE(panner.isTrackerEnabled(2));
    // The host's write gestures of azimuth and elevation open here, on the message thread.
    EXPECT_EQ(log.events, (std::vector<std::string> { "begin " + idx(2, Src::Azimuth), "begin " + idx(2, Src::Elevation) }));
    EXPECT_TRUE(processor.getAudioSource(2).getParameter(Src::Azimuth)->isAutomating());
    // The distance stays untouched because this panner does not notify it.
    EXPECT_FALSE(processor.getAudioSource(2).getParameter(Src::Distance)->isAutomating());

    panner.enableTracking(true);
    EXPECT_EQ(panner.getTrackedSourceIndex(), 4);
    EXPECT_TRUE(panner.isTrackerEnabled(4));
    panner.enableTracking(true);
    EXPECT_EQ(panner.getTrackedSourceIndex(), 4) << "no free highlighted puck left";

    // Clearing the log leaves only what switching off causes. It ends the source taken last, 4,
    // and sets the index to -1, while the tracker of source 2 stays enabled.
    log.events.clear();
    panner.enableTracking(false);
    EXPECT_EQ(panner.getTrackedSourceIndex(), -1);
    EXPECT_FALSE(panner.isTrackerEnabled(4));
    EXPECT_TRUE(panner.isTrackerEnabled(2));
    EXPECT_EQ(log.events, (std::vector<std::string> { "end " + idx(4, Src::Azimuth), "end " + idx(4, Src::Elevation) }));
    // With the index already at -1 there is no current source to end, and the call must leave it
    // so.
    panner.enableTracking(false);
    EXPECT_EQ(panner.getTrackedSourceIndex(), -1);
}

TEST_F(EquirectFixture, ClosingTheViewEndsTheTrackedSourcesGestures)
{
    // A second panner on the same processor is needed here: the fixture's own is destroyed after
    // TearDown has removed the listener, so its last gestures would go unseen.
    auto closing = std::make_unique<PannerEquirect>(processor);
    window.addAndMakeVisible(*closing);
    closing->setBounds(50, 20, 800, 400);
    closing->updateUiFromProcessor();
    gui_test::pump(20);
    closing->getHandles()[3]->highlight(true);
    closing->enableTracking(true);
    ASSERT_EQ(closing->getTrackedSourceIndex(), 3);
    ASSERT_EQ(log.events.size(), 2u);

    // The destructor has to close what enableTracking opened. Otherwise the host would keep both
    // parameters in a write gesture that no view is left to end.
    closing.reset();
    EXPECT_EQ(log.events, (std::vector<std::string> { "begin " + idx(3, Src::Azimuth), "begin " + idx(3, Src::Elevation),
                                                      "end " + idx(3, Src::Azimuth), "end " + idx(3, Src::Elevation) }));
    EXPECT_FALSE(processor.getAudioSource(3).getParameter(Src::Azimuth)->isAutomating());
    EXPECT_FALSE(processor.getAudioSource(3).getParameter(Src::Elevation)->isAutomating());
}

// JUCE delivers change messages on the message thread, where the tests also read the count, so a
// plain int is enough. The count moves only while messages are pumped.
struct ChangeCounter : juce::ChangeListener {
    int count = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
};

// The host's count of gesture begins and ends per parameter. The panner
// reads the tracker's results on the renderer's GL thread, so they may
// arrive there.
struct GestureCounts : juce::AudioProcessorListener {
    struct Count {
        int begins = 0, ends = 0;
    };
    std::mutex lock;
    std::map<int, Count> counts;

    // Returns a copy made under the lock, so the test can read it while the other thread goes on
    // counting. A parameter that was not heard of yet gets a fresh entry with both counts at 0.
    Count of(int index)
    {
        std::lock_guard<std::mutex> guard(lock);
        return counts[index];
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++counts[index].begins;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++counts[index].ends;
    }
};

// The panner view over a clip of a blob, played by our media-server
// stand-in, with the host listening from the first tracked frame on.
struct TrackingFailure : ::testing::Test {
    video_test::ScratchFolder folder;
    Audio::ZEVSpatialiser processor;
    GestureCounts host;
    std::shared_ptr<SharedGlRenderer> renderer = SharedGlRenderer::get();
    MouseWindow window { 600, 820 };
    PannerView view { processor };
    // This refers to a part of the view, so it must be declared after it and is valid only as long
    // as the view lives.
    PannerEquirect& panner = view.getPannerEquirect();
    ChangeCounter changes;

    void SetUp() override
    {
        std::string const clip = folder.path + "/blob.mkv";
        ASSERT_TRUE(video_test::makeMovingBlobClip(clip, 0.0f, 0.0f, 1.0f, 12));
        // The clip is played at 25 frames a second, and half a frame is 0.02 s, the middle of
        // frame 0. Aiming at the middle keeps rounding from picking a neighbouring frame.
        video_test::setPlaybackSeconds(0.5 / 25.0);
        window.addAndMakeVisible(view);
        view.setBounds(0, 0, 580, 803);
        ASSERT_TRUE(video_test::openAndWait(*renderer, juce::File(clip), VideoFileInfo::Mono));
        // The tracker is not stepped before the video shows a frame.
        ASSERT_TRUE(gui_test::pumpUntil([&] { return renderer->getShownFrameNumber() == 0; }, 10000))
            << "the video shows frame " << renderer->getShownFrameNumber();
        processor.addListener(&host);
        panner.addChangeListener(&changes);
    }
    void TearDown() override
    {
        // The listeners go first, while the objects they are attached to still exist. The card may
        // be on the desktop as a window of its own and is taken off by hand. The playback time is
        // not part of the fixture, so it is set back to 0 for the next test.
        panner.removeChangeListener(&changes);
        processor.removeListener(&host);
        panner.getTrackerFailedDialog().removeFromDesktop();
        renderer->clear();
        video_test::setPlaybackSeconds(0.0);
        video_test::settle();
    }
    std::string idx(int source, int index)
    {
        return std::to_string(processor.getAudioSource(source).getParameter(index)->getParameterIndex());
    }
    // Looks only among the view's direct children and returns null if none has the name, so
    // callers must check the result.
    juce::Component* failureButton()
    {
        for (auto* child : view.getChildren())
            if (child->getName() == "trackerFail")
                return child;
        return nullptr;
    }
    // Plays frame after frame until the panner reports the failure.
    bool playUntilTheFailure()
    {
        // Frame n is asked for at (n + 0.5) / 25 seconds, so frame 3 at 0.14 s. The loop ends at
        // the first failure or after frame 11, the last of the clip's 12.
        for (int frame = 1; frame < 12 && !panner.displayingTrackerError(); ++frame) {
            video_test::setPlaybackSeconds((double(frame) + 0.5) / 25.0);
            if (!gui_test::pumpUntil([&] { return renderer->getShownFrameNumber() == frame; }, 10000))
                ADD_FAILURE() << "frame " << frame << " never shown; the texture holds " << renderer->getShownFrameNumber();
            (void)gui_test::pumpUntil([&] { return panner.displayingTrackerError(); }, 500);
        }
        return panner.displayingTrackerError();
    }
};

TEST_F(TrackingFailure, EndsTheSourcesGesturesOnceAndClosingTheCardClearsIt)
{
    int const source = 2;
    auto* puck = panner.getHandles()[source];
    puck->highlight(true);
    // 135 x 90 degrees around the view's centre, far wider than the
    // tracker's 75-degree view: its tracker cannot learn it and fails.
    int const w = panner.getWidth() * 135 / 360, h = panner.getHeight() / 2;
    // The bounds are set before tracking starts, so the oversized region is already in place when
    // the tracker is given its puck.
    puck->setBounds(panner.getWidth() / 2 - w / 2, panner.getHeight() / 2 - h / 2, w, h);
    panner.enableTracking(true);
    ASSERT_EQ(panner.getTrackedSourceIndex(), source);
    auto* const button = failureButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());

    ASSERT_TRUE(playUntilTheFailure()) << "the tracker never failed";
    for (int index : { Src::Azimuth, Src::Elevation }) {
        // The index goes back from text to a number because the counts are kept by host parameter
        // index, not by the source's own numbering.
        auto const count = host.of(std::stoi(idx(source, index)));
        EXPECT_EQ(count.begins, 1) << "parameter " << index;
        EXPECT_EQ(count.ends, 1) << "parameter " << index << ": the host's gesture stays open after the failure";
        EXPECT_FALSE(processor.getAudioSource(source).getParameter(index)->isAutomating()) << "parameter " << index;
    }
    // The change message travels through the message queue, so the button appears some time after
    // displayingTrackerError has turned true and has to be waited for.
    ASSERT_TRUE(gui_test::pumpUntil([&] { return changes.count >= 1 && button->isVisible(); }, 2000))
        << "the failure reached no listener: " << changes.count << " change messages";

    auto& card = panner.getTrackerFailedDialog();
    // The cast to a reference throws if the child is not a button, which fails the test instead of
    // using a bad pointer. The click is posted rather than run at once, hence the wait for the
    // card.
    dynamic_cast<juce::Button&>(*button).triggerClick();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return card.isOnDesktop() && card.isVisible(); }, 2000))
        << "the failure button shows no card";
    // The card begins 135 pixels before the panner's right edge and is 145 wide, so it reaches 10
    // pixels past that edge.
    EXPECT_EQ(card.getScreenBounds(),
              juce::Rectangle<int>(panner.getScreenX() + panner.getWidth() - 135, panner.getScreenY() + 150, 145, 30));
    EXPECT_GT(gui_test::inkCount(gui_test::snapshot(card)), 0);

    // The count is taken first because closing the card has to send a further change message. The
    // card and the error flag change within the call, while the button hides only after that
    // message arrives.
    int const before = changes.count;
    card.buttonClicked(nullptr);
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(panner.displayingTrackerError());
    EXPECT_TRUE(gui_test::pumpUntil([&] { return changes.count > before && !button->isVisible(); }, 2000))
        << "the failure button stays after the card was closed";

    // Tracking switched off after the failure ends nothing a second time.
    panner.enableTracking(false);
    for (int index : { Src::Azimuth, Src::Elevation })
        EXPECT_EQ(host.of(std::stoi(idx(source, index))).ends, 1) << "parameter " << index;
}

TEST_F(EquirectFixture, WithoutVideoShowsTheLoaderAndHidesThePucks)
{
    // The loader becomes visible only while messages are pumped. At 300 x 144 in the middle of 800
    // x 400 its corner is at (250, 128).
    ASSERT_TRUE(gui_test::pumpUntil([&] { return panner.getVideoLoader().isVisible(); }, 2000));
    auto const bounds = panner.getVideoLoader().getBounds();
    EXPECT_EQ(bounds.getWidth(), 300);
    EXPECT_EQ(bounds.getHeight(), 144);
    EXPECT_EQ(bounds.getCentre(), panner.getLocalBounds().getCentre());
    juce::Image image(juce::Image::ARGB, 8, 8, true);
    juce::Graphics g(image);
    // Paint is called by hand so that the pucks are checked after at least one paint. The small
    // image only gives it something to draw on.
    panner.paint(g);
    for (auto* puck : panner.getHandles())
        EXPECT_FALSE(puck->isVisible());
}

} // namespace

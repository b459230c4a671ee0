// A new tracking request replaces the tracker at once for the reader: what
// the previous tracker wrote and nobody read yet never reaches the panner.
// A reset, or a request without a place to track (its parent has no size),
// stops the old tracker: nothing of it is read then or on later frames.
#include "blob_clip.h"
#include "video_rig.h"

#include "spatialiser/tracker/TrackerVideoPlayer.h"

namespace {

using namespace video_test;

TEST(TrackerRequest, ResultsOfTheReplacedTrackerAreNotRead)
{
    ScratchFolder folder;
    std::string const path = folder.path + "/blob.mkv";
    ASSERT_TRUE(makeMovingBlobClip(path, -40.0f, 15.0f, 1.0f, 12));
    mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    setPlaybackSeconds(0.0);
    auto renderer = ZEV::SharedGlRenderer::get();
    {
        ZEV::TrackerVideoPlayer player(400, 400, ZEV::TrackerVideoPlayer::kFov, ZEV::TrackerVideoPlayer::kZNear,
                                       ZEV::TrackerVideoPlayer::kZFar);
        juce::Component panner, puck;
        panner.setSize(800, 400);
        panner.addAndMakeVisible(puck);
        ASSERT_TRUE(gui_test::pumpUntil([&] { return player.isGlReady(); }, 10000));
        ASSERT_TRUE(openAndWait(*renderer, juce::File(path), ZEV::VideoFileInfo::Mono));
        ASSERT_TRUE(gui_test::pumpUntil([&] { return renderer->getShownFrameNumber() == 0; }, 10000))
            << "the first frame was not shown";
        int const size = int(48.0f / 2048.0f * 800.0f);
        puck.setBounds(int(140.0f / 360.0f * 800.0f) - size / 2, int(75.0f / 180.0f * 400.0f) - size / 2, size, size);
        player.initialise(&puck);
        for (int i = 1; i < 4; ++i) {
            setPlaybackSeconds((double(i) + 0.5) / 25.0);
            ZEV::TrackerResultsAed r;
            ASSERT_TRUE(gui_test::pumpUntil([&] { return (r = player.getTrackedRectangle()).status != 1; }, 10000));
            ASSERT_EQ(r.status, 2) << "frame " << i;
        }

        // The blob moves on and the old tracker follows it; nobody reads.
        setPlaybackSeconds(4.5 / 25.0);
        ASSERT_TRUE(gui_test::pumpUntil([&] { return renderer->getShownFrameNumber() == 4; }, 10000))
            << "frame 4 was not shown";
        // A fixed time for it: what it writes cannot be watched without reading it.
        gui_test::pump(500);

        // The source is now to track a blank part of the video far away.
        puck.setBounds(int(280.0f / 360.0f * 800.0f) - size / 2, int(120.0f / 180.0f * 400.0f) - size / 2, size, size);
        player.initialise(&puck);
        auto const first = player.getTrackedRectangle();
        EXPECT_NE(first.status, 2) << "read a rectangle of the replaced tracker at azimuth "
                                   << first.rectangle.topLeft.azimuth;
    }
    renderer.reset();
    setPlaybackSeconds(0.0);
    settle();
}

struct Stop {
    const char* name;
    void (*apply)(ZEV::TrackerVideoPlayer& player, juce::Component& panner, juce::Component& puck);
};

TEST(TrackerRequest, AStoppedTrackerIsNeverReadAgain)
{
    Stop const stops[] = {
        { "reset", [](ZEV::TrackerVideoPlayer& player, juce::Component&, juce::Component&) { player.resetTracker(); } },
        { "request from a parent of no size",
          [](ZEV::TrackerVideoPlayer& player, juce::Component& panner, juce::Component& puck) {
              panner.setSize(0, 0);
              player.initialise(&puck);
          } },
    };
    ScratchFolder folder;
    std::string const path = folder.path + "/blob.mkv";
    ASSERT_TRUE(makeMovingBlobClip(path, -40.0f, 15.0f, 1.0f, 12));
    mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    auto renderer = ZEV::SharedGlRenderer::get();
    for (auto const& stop : stops) {
        SCOPED_TRACE(stop.name);
        setPlaybackSeconds(0.5 / 25.0);
        ZEV::TrackerVideoPlayer player(400, 400, ZEV::TrackerVideoPlayer::kFov, ZEV::TrackerVideoPlayer::kZNear,
                                       ZEV::TrackerVideoPlayer::kZFar);
        juce::Component panner, puck;
        panner.setSize(800, 400);
        panner.addAndMakeVisible(puck);
        ASSERT_TRUE(gui_test::pumpUntil([&] { return player.isGlReady(); }, 10000));
        ASSERT_TRUE(openAndWait(*renderer, juce::File(path), ZEV::VideoFileInfo::Mono));
        ASSERT_TRUE(gui_test::pumpUntil([&] { return renderer->getShownFrameNumber() == 0; }, 10000));
        int const size = int(48.0f / 2048.0f * 800.0f);
        puck.setBounds(int(140.0f / 360.0f * 800.0f) - size / 2, int(75.0f / 180.0f * 400.0f) - size / 2, size, size);
        player.initialise(&puck);
        auto showFrame = [&](int i) {
            setPlaybackSeconds((double(i) + 0.5) / 25.0);
            return gui_test::pumpUntil([&] { return renderer->getShownFrameNumber() == i; }, 10000);
        };
        for (int i = 1; i < 4; ++i) {
            ASSERT_TRUE(showFrame(i)) << "frame " << i;
            ZEV::TrackerResultsAed r;
            ASSERT_TRUE(gui_test::pumpUntil([&] { return (r = player.getTrackedRectangle()).status != 1; }, 10000));
            ASSERT_EQ(r.status, 2) << "frame " << i;
        }
        // The old tracker follows the blob on; nobody reads.
        ASSERT_TRUE(showFrame(4));
        // A fixed time for it: what it writes cannot be watched without reading it.
        gui_test::pump(500);

        stop.apply(player, panner, puck);
        int readAtOnce = 0, readLater = 0;
        for (auto r = player.getTrackedRectangle(); r.status != 1; r = player.getTrackedRectangle())
            readAtOnce += r.status == 2 ? 1 : 0;
        EXPECT_EQ(readAtOnce, 0) << "read what the stopped tracker wrote before";
        for (int i = 5; i < 9; ++i) {
            ASSERT_TRUE(showFrame(i)) << "frame " << i;
            // A fixed time: shows that no tracker writes on this frame.
            gui_test::pump(150);
            for (auto r = player.getTrackedRectangle(); r.status != 1; r = player.getTrackedRectangle())
                readLater += r.status == 2 ? 1 : 0;
        }
        EXPECT_EQ(readLater, 0) << "the stopped tracker still moves the source";
        renderer->clear();
    }
    renderer.reset();
    setPlaybackSeconds(0.0);
    settle();
}

} // namespace

// A new tracking request replaces the tracker at once for the reader: what
// the previous tracker wrote and nobody read yet never reaches the panner.
#include "blob_clip.h"
#include "video_rig.h"

#include "spatialiser/TrackerVideoPlayer.h"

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
        renderer->openVideoFile(juce::File(path), ZEV::VideoFileInfo::Mono);
        gui_test::pump(300);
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

} // namespace

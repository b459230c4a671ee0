// The tracker view on a display scaled by 2.5: the scale is measured from
// the GL viewport, the read-back holds the whole 1000 x 1000 frame, and a
// moving blob is still followed, also when tracking was asked for before
// the video showed its first frame.
#include "blob_clip.h"
#include "video_rig.h"

#include "spatialiser/tracker/TrackerVideoPlayer.h"

#include <cmath>

namespace {

using namespace video_test;

TEST(ScaledTrackerView, FollowsABlobAtAScaleOfTwoAndAHalf)
{
    juce::Desktop::getInstance().setGlobalScaleFactor(2.5f);
    ScratchFolder folder;
    std::string const path = folder.path + "/blob.mkv";
    ASSERT_TRUE(makeMovingBlobClip(path, -40.0f, 15.0f, 1.0f, 12));
    mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    // Past the video's end: no frame is shown when tracking is asked for.
    setPlaybackSeconds(10.0);
    auto renderer = ZEV::SharedGlRenderer::get();
    {
        ZEV::TrackerVideoPlayer player(400, 400, ZEV::TrackerVideoPlayer::kFov, ZEV::TrackerVideoPlayer::kZNear,
                                       ZEV::TrackerVideoPlayer::kZFar);
        juce::Component panner, puck;
        panner.setSize(800, 400);
        panner.addAndMakeVisible(puck);
        ASSERT_TRUE(gui_test::pumpUntil([&] { return player.isGlReady(); }, 10000));
        renderer->openVideoFile(juce::File(path), ZEV::VideoFileInfo::Mono);
        // The video opens on the renderer's job thread; the contexts are re-shared once it has.
        ASSERT_TRUE(gui_test::pumpUntil([&] { return renderer->getLoadedVideoPath() == path; }, 10000));
        int const size = int(48.0f / 2048.0f * 800.0f);
        puck.setBounds(int(140.0f / 360.0f * 800.0f) - size / 2, int(75.0f / 180.0f * 400.0f) - size / 2, size, size);
        player.initialise(&puck);
        // Sampled for a fixed time, to show that nothing is tracked in the
        // black before the first frame (the tracker would learn its target
        // from it).
        int trackedInBlack = 0;
        gui_test::pumpUntil([&] {
            trackedInBlack += player.getTrackedRectangle().status != ZEV::TrackerResultsAed::kNothingNew ? 1 : 0;
            return false;
        }, 500);
        EXPECT_EQ(trackedInBlack, 0) << "results before the video showed a frame; it shows " << renderer->getShownFrameNumber();
        for (int i = 0; i < 12; ++i) {
            setPlaybackSeconds((double(i) + 0.5) / 25.0);
            // The tracker works on its own thread: until it has seen this frame it
            // still reports the previous one, a degree behind.
            // The last result that said something is kept for the messages.
            ZEV::TrackerResultsAed r;
            auto const centre = [&] { return (r.rectangle.topLeft.azimuth + r.rectangle.bottomRight.azimuth) / 2.0f; };
            bool const reached = gui_test::pumpUntil([&] {
                auto const next = player.getTrackedRectangle();
                if (next.status == ZEV::TrackerResultsAed::kNothingNew)
                    return false;
                r = next;
                return r.status != 2 || std::abs(centre() - (-40.0f + float(i))) <= 2.0f;
            }, 10000);
            ASSERT_EQ(r.status, 2) << "frame " << i << ", the renderer shows frame " << renderer->getShownFrameNumber();
            EXPECT_TRUE(reached) << "frame " << i << ": the tracked centre stayed at " << centre();
        }
        EXPECT_FLOAT_EQ(player.getMeasuredScale(), 2.5f);
    }
    renderer.reset();
    setPlaybackSeconds(0.0);
    settle();
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
}

} // namespace

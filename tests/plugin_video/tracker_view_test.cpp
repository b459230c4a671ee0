// The tracker's view of the video: the projection sphere meets the
// equirectangular mapping the panner uses (a blob at (az, el) lies at the
// view's centre when the camera looks at (az, el)), and a blob moving
// through a 2048 x 1024 clip played by our media-server stand-in is
// followed frame by frame.
#include "video_rig.h"

#include "blob_clip.h"
#include "spatialiser/tracker/TrackerVideoPlayer.h"

#include "BinaryData.h"

#include <cmath>

namespace {

using namespace video_test;
using namespace juce::gl;

TEST(TrackerView, TheCameraLookingAtADirectionSeesItsTexelAtTheCentre)
{
    constexpr int kView = 400;
    juce::Component window;
    window.setSize(kView, kView);
    // The context attaches only to a component that is showing in a native window, hence the
    // desktop window before attachTo.
    window.addToDesktop(0);
    window.setVisible(true);
    juce::OpenGLContext context;
    context.setComponentPaintingEnabled(false);
    context.attachTo(window);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return context.isAttached(); }, 5000));
    gui_test::pump(100);

    struct Look {
        float azimuth, elevation;
    };
    std::vector<Look> const looks { { 0, 0 }, { 90, 0 }, { -120, 30 }, { 170, -45 }, { 45, 60 }, { -179, 5 } };
    std::vector<juce::Colour> centres, aside;
    // GL calls need the context current on its own thread. The final true makes this call wait for
    // the lambda, which writes to locals by reference.
    context.executeOnGLThread(
        [&](juce::OpenGLContext& gl) {
            juce::MemoryInputStream stream(BinaryData::ProjectionSphereBlend_obj,
                                           size_t(BinaryData::ProjectionSphereBlend_objSize), false);
            ZEV::Mesh sphere(stream, gl, ZEV::kfragmentShader);
            sphere.flipTextureV();
            sphere.flipTextureU();
            sphere.initialise();
            ZEV::Camera camera({ float(kView), float(kView) }, ZEV::TrackerVideoPlayer::kFov,
                               ZEV::TrackerVideoPlayer::kZNear, ZEV::TrackerVideoPlayer::kZFar);
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            // Only level 0 is uploaded, and the default minifying filter wants mipmaps: without
            // this line the texture would be incomplete and sample as black. Nearest filtering
            // also keeps blob and background from blending.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glViewport(0, 0, kView, kView);
            for (auto const& look : looks) {
                // Every byte is 30, so whatever lies outside the blob reads as the grey (30, 30,
                // 30) expected of the pixel aside.
                std::vector<std::uint8_t> frame(size_t(kFrameWidth * kFrameHeight * 4), 30);
                paintBlob(frame, texelOf(look.azimuth, look.elevation), 12, juce::Colours::orange);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kFrameWidth, kFrameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
                // Azimuth 0 turns the camera by -180 degrees, 90 by -270 and -179 by -1.
                camera.setRotation(glm::vec3(0.0f, -(look.azimuth + 180.0f), 0.0f));
                camera.setRelativeRotation(look.elevation, 0.0f, 0.0f, true);
                camera.update();
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                sphere.updateAndDraw(camera.getProjection(), camera.getView());
                std::uint8_t rgba[4] {};
                glReadPixels(kView / 2, kView / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
                centres.push_back(juce::Colour(rgba[0], rgba[1], rgba[2]));
                // With 75 degrees across 400 pixels, 60 pixels to the right is about 13 degrees
                // off the axis, well outside the blob. It would show a blob smeared over the whole
                // view.
                glReadPixels(kView / 2 + 60, kView / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
                aside.push_back(juce::Colour(rgba[0], rgba[1], rgba[2]));
            }
            // The texture and the mesh are released here, while the context is still current and
            // before detach() ends it.
            glDeleteTextures(1, &texture);
            sphere.shutdown();
        },
        true);
    context.detach();
    // The loop below indexes both vectors by look, so it must not run if the drawing never took
    // place.
    ASSERT_EQ(centres.size(), looks.size());
    for (size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(std::to_string(looks[i].azimuth) + ", " + std::to_string(looks[i].elevation));
        // The blob's inner square, in true colour: the shader swapped the bytes back.
        EXPECT_TRUE(gui_test::near(centres[i], juce::Colours::orange.contrasting(1.0f), 8)) << gui_test::describe(centres[i]);
        EXPECT_TRUE(gui_test::near(aside[i], juce::Colour(30, 30, 30), 8)) << gui_test::describe(aside[i]);
    }
}

// How many passes the tracker makes over one frame depends on the render
// thread's timing, and each pass nudges its estimate: a moving blob (12
// degrees wide, 1 degree a frame) is followed within 3 degrees.
constexpr float kMovingTolerance = 3.0f;

// Holds the player under test, the shared renderer it watches, and the two components that turn a
// direction into a region.
struct Following : ::testing::Test {
    ScratchFolder folder;
    std::unique_ptr<ZEV::TrackerVideoPlayer> player;
    std::shared_ptr<ZEV::SharedGlRenderer> renderer;
    juce::Component panner; // stands for the equirectangular panner: 800 x 400
    juce::Component puck;

    void SetUp() override
    {
        mediaFolder = ZEV_STANDIN_MEDIA_DIR;
        setPlaybackSeconds(0.0);
        renderer = ZEV::SharedGlRenderer::get();
        player = std::make_unique<ZEV::TrackerVideoPlayer>(400, 400, ZEV::TrackerVideoPlayer::kFov,
                                                           ZEV::TrackerVideoPlayer::kZNear, ZEV::TrackerVideoPlayer::kZFar);
        // 800 x 400 gives 0.45 degrees per pixel both ways, the 2:1 shape of an equirectangular
        // picture.
        panner.setSize(800, 400);
        panner.addAndMakeVisible(puck);
        ASSERT_TRUE(gui_test::pumpUntil([&] { return player->isGlReady(); }, 5000));
    }
    void TearDown() override
    {
        // The player goes before the fixture's hold on the renderer, the reverse of the order in
        // SetUp.
        player.reset();
        renderer.reset();
        setPlaybackSeconds(0.0);
        settle();
    }
    // Puts the puck over a direction, 12 degrees square as the blob.
    void placePuck(float azimuth, float elevation)
    {
        // Azimuth 20, elevation 10 gives x = 200 / 360 x 800 = 444 and y = 80 / 180 x 400 = 177,
        // both cut to whole pixels.
        int const x = int((azimuth + 180.0f) / 360.0f * 800.0f), y = int((90.0f - elevation) / 180.0f * 400.0f);
        // 48 of 2048 texels come to 18.75, cut to 18 pixels; the puck for (20, 10) then starts at
        // (435, 168).
        int const size = int(48.0f / 2048.0f * 800.0f);
        puck.setBounds(x - size / 2, y - size / 2, size, size);
    }
    // The tracker's result for frame i. Once the shared texture holds the
    // frame, results still queued from earlier passes are dropped (a loss
    // among them is the answer) and the player makes one more pass, which
    // sees frame i whatever the load on the machine delayed.
    ZEV::TrackerResultsAed resultOfFrame(int i)
    {
        // Half a frame is added to land mid-frame: frame 1 is asked for at 0.06 s, which is 1.5
        // frames, so rounding cannot tip it into a neighbour.
        setPlaybackSeconds((double(i) + 0.5) / 25.0);
        if (!gui_test::pumpUntil([&] { return renderer->getShownFrameNumber() == i; }, 10000))
            ADD_FAILURE() << "frame " << i << " never shown; the texture holds " << renderer->getShownFrameNumber();
        // Reads until the queue reports status 1, that is, empty; a failure on the way is returned
        // at once.
        for (auto queued = player->getTrackedRectangle(); queued.status != 1; queued = player->getTrackedRectangle())
            if (queued.status == ZEV::TrackerResultsAed::kFailed)
                return queued;
        // Playback stands still at frame i, so the extra pass has to be asked for.
        renderer->resetFrameCountAndRefresh();
        ZEV::TrackerResultsAed result;
        (void)gui_test::pumpUntil(
            [&] {
                result = player->getTrackedRectangle();
                return result.status != 1;
            },
            3000);
        // If 3 seconds bring nothing, this still carries status 1, which every caller rejects.
        return result;
    }
};

TEST_F(Following, ABlobMovingADegreePerFrameIsFollowed)
{
    std::string const path = folder.path + "/blob.mkv";
    float const az0 = 20.0f, el0 = 10.0f;
    ASSERT_TRUE(makeMovingBlobClip(path, az0, el0, 1.0f, 30));
    ASSERT_TRUE(openAndWait(*renderer, juce::File(path), ZEV::VideoFileInfo::Mono));
    placePuck(az0, el0);
    gui_test::pump(200);
    player->initialise(&puck); // starts on the next frame
    for (int i = 1; i < 30; ++i) {
        auto const r = resultOfFrame(i);
        ASSERT_EQ(r.status, 2) << "frame " << i;
        // The middle of the two corners is the tracked centre; wrapping brings it back into the
        // range of the expected azimuth.
        float const az = wrapDegrees((r.rectangle.topLeft.azimuth + r.rectangle.bottomRight.azimuth) / 2.0f);
        float const el = (r.rectangle.topLeft.elevation + r.rectangle.bottomRight.elevation) / 2.0f;
        EXPECT_NEAR(az, az0 + float(i), kMovingTolerance) << "frame " << i;
        EXPECT_NEAR(el, el0, 2.0f) << "frame " << i;
    }
    EXPECT_GT(player->getMeasuredScale(), 0.0f);
}

TEST_F(Following, AcrossTheSeamTheBlobIsFollowedOrReportedLost)
{
    std::string const path = folder.path + "/seam.mkv";
    // From 172 at one degree a frame, frames 1 to 7 lie at 173 to 179 and frame 8 reaches the
    // seam, hence the minimum of 7 at the end.
    float const az0 = 172.0f, el0 = -5.0f;
    ASSERT_TRUE(makeMovingBlobClip(path, az0, el0, 1.0f, 20));
    ASSERT_TRUE(openAndWait(*renderer, juce::File(path), ZEV::VideoFileInfo::Mono));
    gui_test::pump(200);
    placePuck(az0, el0);
    player->initialise(&puck);
    int followed = 0;
    for (int i = 1; i < 20; ++i) {
        auto const r = resultOfFrame(i);
        if (r.status == 3)
            break; // lost at the seam's jump: reported, not frozen
        ASSERT_EQ(r.status, 2) << "frame " << i;
        float const az = (r.rectangle.topLeft.azimuth + r.rectangle.bottomRight.azimuth) / 2.0f;
        // Corners more than 180 degrees apart lie on either side of the seam: 176 and -176 average
        // to 0, the opposite side, and adding 180 puts the centre right.
        float const centre = std::abs(r.rectangle.topLeft.azimuth - r.rectangle.bottomRight.azimuth) > 180.0f
            ? wrapDegrees(az + 180.0f) : az;
        // The difference is wrapped too, so that -179 against 179 counts as 2 degrees and not 358.
        EXPECT_NEAR(wrapDegrees(centre - wrapDegrees(az0 + float(i))), 0.0f, kMovingTolerance) << "frame " << i;
        ++followed;
    }
    EXPECT_GE(followed, 7) << "followed up to the seam";
}

TEST_F(Following, TheLastOfTwoRequestsBeforeAFrameWins)
{
    std::string const path = folder.path + "/still.mkv";
    ASSERT_TRUE(makeMovingBlobClip(path, -60.0f, 20.0f, 0.0f, 10));
    ASSERT_TRUE(openAndWait(*renderer, juce::File(path), ZEV::VideoFileInfo::Mono));
    gui_test::pump(200);
    // The first request marks plain background 160 degrees away from the blob, so a player that
    // kept it could not pass the 2 degree check.
    placePuck(100.0f, -30.0f);
    player->initialise(&puck);
    placePuck(-60.0f, 20.0f);
    player->initialise(&puck);
    for (int i = 1; i < 5; ++i) {
        auto const r = resultOfFrame(i);
        ASSERT_EQ(r.status, 2);
        EXPECT_NEAR((r.rectangle.topLeft.azimuth + r.rectangle.bottomRight.azimuth) / 2.0f, -60.0f, 2.0f);
        EXPECT_NEAR((r.rectangle.topLeft.elevation + r.rectangle.bottomRight.elevation) / 2.0f, 20.0f, 2.0f);
    }
}

TEST_F(Following, ARegionOverhangingTheViewGivesFiniteAnglesOrAFailure)
{
    std::string const path = folder.path + "/wide.mkv";
    ASSERT_TRUE(makeMovingBlobClip(path, 0.0f, 0.0f, 1.0f, 10));
    ASSERT_TRUE(openAndWait(*renderer, juce::File(path), ZEV::VideoFileInfo::Mono));
    gui_test::pump(200);
    puck.setBounds(400 - 120, 200 - 100, 240, 200); // 108 x 90 degrees: wider than the 75-degree view
    player->initialise(&puck);
    for (int i = 1; i < 8; ++i) {
        auto const r = resultOfFrame(i);
        // Either a rectangle or a loss will do for a region this wide, but not silence.
        ASSERT_NE(r.status, 1) << "frame " << i;
        for (auto const& corner : { r.rectangle.topLeft, r.rectangle.bottomRight }) {
            // Checked before the status, so the angles that come with a loss must be finite as
            // well.
            EXPECT_TRUE(std::isfinite(corner.azimuth) && std::isfinite(corner.elevation)) << "frame " << i;
        }
        if (r.status == 3)
            break;
    }
}

} // namespace

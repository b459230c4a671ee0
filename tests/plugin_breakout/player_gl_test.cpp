// The breakout player's drawing on the virtual display (Mesa): the flat
// projection under its veil, the sphere, and the set-up that never builds
// a video renderer on the GL thread. What the display shows is read back.
#include "on_screen.h"
#include "spatialiser/breakout/BreakoutPlayer.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <cstring>
#include <memory>

using ZEV::BreakoutPlayer;
using ZEV::SharedGlRenderer;
using namespace breakout_test;

namespace {

std::unique_ptr<ZEV::VideoFrame> whiteFrame(int width, int height)
{
    auto frame = std::make_unique<ZEV::VideoFrame>();
    std::memset(frame->pixels, 255, size_t(width) * size_t(height) * 4);
    frame->width = width;
    frame->height = height;
    frame->frameNumber = 0;
    return frame;
}

juce::Colour centreOf(BreakoutPlayer& player)
{
    auto const image = grabWindow(player);
    return image.isValid() ? image.getPixelAt(player.getWidth() / 2, player.getHeight() / 2) : juce::Colours::red;
}

// Lets the player draw until the display shows the colour at its centre
// (a loaded machine's software renderer takes its time); false if it never does.
bool centreComesTo(BreakoutPlayer& player, juce::Colour colour)
{
    return gui_test::pumpUntil(
        [&] {
            letItDraw(30);
            return gui_test::near(centreOf(player), colour, 3);
        },
        10000);
}

} // namespace

TEST(PlayerVeil, AlphaFollowsTheOpacity)
{
    auto renderer = SharedGlRenderer::get(); // the flat projection draws only while one lives
    BreakoutPlayer player;
    EXPECT_FLOAT_EQ(player.getOpacity(), 40.0f);
    putOnScreen(player, 400, 200);
    ASSERT_TRUE(waitForGl(player));
    auto const frame = whiteFrame(64, 32);
    player.frameStored(frame.get());
    player.setMode(BreakoutPlayer::Flat);
    struct Case {
        float opacity, alpha;
    };
    for (auto c : { Case { 0.0f, 0.0f }, Case { 40.0f, 0.28f }, Case { 150.0f, 0.7f } }) {
        EXPECT_FLOAT_EQ(BreakoutPlayer::veilAlpha(c.opacity), c.alpha);
        player.setOpacity(c.opacity);
        auto const grey = juce::uint8(juce::roundToInt(255.0f * (1.0f - c.alpha)));
        EXPECT_TRUE(centreComesTo(player, juce::Colour(grey, grey, grey)))
            << c.opacity << ": " << gui_test::describe(centreOf(player));
    }
    EXPECT_FALSE(player.hasNewFrame()); // uploaded once
}

TEST(PlayerSphere, TheSphereShowsTheFrameAndTheFlatViewNeedsARenderer)
{
    ASSERT_EQ(SharedGlRenderer::getWithoutCreating(), nullptr);
    BreakoutPlayer player;
    putOnScreen(player, 400, 200);
    ASSERT_TRUE(waitForGl(player));
    // The set-up read the video layout without building a renderer.
    EXPECT_EQ(SharedGlRenderer::getWithoutCreating(), nullptr);
    auto const frame = whiteFrame(64, 32);
    player.frameStored(frame.get());
    EXPECT_TRUE(centreComesTo(player, juce::Colours::white)) << gui_test::describe(centreOf(player));

    player.setMode(BreakoutPlayer::Flat);
    EXPECT_TRUE(centreComesTo(player, juce::Colours::black)) << gui_test::describe(centreOf(player));
    player.setMode(5); // no such projection: black
    letItDraw();
    EXPECT_TRUE(gui_test::near(centreOf(player), juce::Colours::black, 3));
}

TEST(PlayerSetUp, AContextStartedAfterTheLastHolderLeftMakesNoRenderer)
{
    {
        auto held = SharedGlRenderer::get();
        ASSERT_NE(held, nullptr);
    }
    ASSERT_EQ(SharedGlRenderer::getWithoutCreating(), nullptr);
    BreakoutPlayer player;
    putOnScreen(player, 400, 200);
    ASSERT_TRUE(waitForGl(player));
    letItDraw(100);
    EXPECT_EQ(SharedGlRenderer::getWithoutCreating(), nullptr);
}

namespace {

// Top half red, bottom half blue, or for side-by-side: the left eye red,
// the right eye green.
std::unique_ptr<ZEV::VideoFrame> eyesFrame(int width, int height, bool sideBySide)
{
    auto frame = std::make_unique<ZEV::VideoFrame>();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = frame->pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            bool const first = sideBySide ? x < width / 2 : y < height / 2;
            juce::Colour const c = first ? juce::Colours::red : sideBySide ? juce::Colours::lime : juce::Colours::blue;
            p[0] = c.getBlue();
            p[1] = c.getGreen();
            p[2] = c.getRed();
            p[3] = 255;
        }
    frame->width = width;
    frame->height = height;
    return frame;
}

int countNear(juce::Image const& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            count += gui_test::near(image.getPixelAt(x, y), colour, 40) ? 1 : 0;
    return count;
}

} // namespace

// The layout the renderer has when the context starts decides which part
// of the frame the sphere samples: one eye of a stereo video.
TEST(PlayerSetUp, TheSphereSamplesOneEyeOfAStereoVideo)
{
    struct Case {
        ZEV::VideoFileInfo::Format format;
        bool sideBySide;
        juce::Colour secondEye;
        bool secondEyeSeen;
    };
    for (auto c : { Case { ZEV::VideoFileInfo::Mono, false, juce::Colours::blue, true },
                    Case { ZEV::VideoFileInfo::OverUnder, false, juce::Colours::blue, false },
                    Case { ZEV::VideoFileInfo::SideBySide, true, juce::Colours::lime, false } }) {
        auto renderer = SharedGlRenderer::get();
        renderer->openVideoFile(juce::File("/nonexistent/clip.mp4"), c.format); // only the layout is kept
        ASSERT_EQ(renderer->getVideoFormat(), c.format);
        BreakoutPlayer player;
        putOnScreen(player, 400, 400);
        ASSERT_TRUE(waitForGl(player));
        auto const frame = eyesFrame(256, 128, c.sideBySide);
        player.frameStored(frame.get());
        // Looking down a little shows both halves of a mono frame's rows.
        player.rotateCameraY(-10.0f);
        juce::Image image;
        EXPECT_TRUE(gui_test::pumpUntil(
            [&] {
                letItDraw(30);
                image = grabWindow(player);
                return image.isValid() && countNear(image, juce::Colours::red) > 0;
            },
            10000))
            << c.format;
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(countNear(image, c.secondEye) > 0, c.secondEyeSeen) << c.format;
    }
}

// The breakout player's drawing on the virtual display (Mesa): the flat
// projection under its veil, the sphere, and the set-up that never builds
// a video renderer on the GL thread. What the display shows is read back.
#include "on_screen.h"
#include "spatialiser/SharedGlRenderer.h"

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
        letItDraw();
        auto const grey = juce::uint8(juce::roundToInt(255.0f * (1.0f - c.alpha)));
        auto const shown = centreOf(player);
        EXPECT_TRUE(gui_test::near(shown, juce::Colour(grey, grey, grey), 3))
            << c.opacity << ": " << gui_test::describe(shown);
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
    letItDraw();
    EXPECT_TRUE(gui_test::near(centreOf(player), juce::Colours::white, 3)) << gui_test::describe(centreOf(player));

    player.setMode(BreakoutPlayer::Flat);
    letItDraw();
    EXPECT_TRUE(gui_test::near(centreOf(player), juce::Colours::black, 3)) << gui_test::describe(centreOf(player));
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

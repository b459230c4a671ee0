// Playback through our media-server stand-in of clips that Debian's ffmpeg
// makes here: the shared texture shows frame floor(t x fps) at playback
// time t, and opening a second video while paused shows its first frame.
#include "video_rig.h"

#include <cmath>

namespace {

using namespace video_test;

// Each test here writes small clips into its own scratch folder, opens them in the probe's
// renderer and steers it through setPlaybackSeconds. The probe then polls the shared texture until
// its pixels spell the wanted frame number, so no test relies on a fixed delay. Playback time and
// mediaFolder outlive a test, so SetUp sets both before it makes the probe.
struct Playback : ::testing::Test {
    ScratchFolder folder;
    std::unique_ptr<TextureProbe> probe;

    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, but TearDown still runs, and there probe
        // may be null.
        ASSERT_FALSE(folder.path.empty());
        mediaFolder = ZEV_STANDIN_MEDIA_DIR;
        setPlaybackSeconds(0.0);
        probe = std::make_unique<TextureProbe>();
        ASSERT_TRUE(probe->waitReady());
    }
    void TearDown() override
    {
        // The probe goes first, so that settle() runs after the fixture has let go of it.
        probe.reset();
        setPlaybackSeconds(0.0);
        settle();
    }
    juce::File clip(const char* name, juce::Colour colour)
    {
        std::string const path = folder.path + "/" + name;
        // ASSERT macros return without a value and cannot stand in a function that returns one, so
        // a clip that fails to build is recorded and the test goes on.
        EXPECT_TRUE(makeIndexClip(path, colour));
        return juce::File(path);
    }
};

TEST_F(Playback, TheTextureShowsTheFrameOfThePlaybackTime)
{
    auto const video = clip("index.mkv", juce::Colours::white);
    ASSERT_TRUE(openAndWait(*probe->renderer, video, ZEV::VideoFileInfo::Mono));
    EXPECT_TRUE(probe->renderer->isMediaLoaded());
    // The times jump back as well as forward: 2.5 s is frame 62, then 0.53 s is 13.25, so frame
    // 13, and 3.97 s is frame 99.
    for (double t : { 0.0, 1.0, 2.5, 0.53, 3.97, 1.7 }) {
        setPlaybackSeconds(t);
        // The small addend keeps a product that rounding leaves just below a whole number from
        // dropping to the frame before.
        int const expected = static_cast<int>(std::floor(t * 25.0 + 1e-9));
        EXPECT_TRUE(probe->waitFor([&](const TextureImage& image) { return image.index() == expected; }))
            << "t = " << t << ": shows " << probe->read().index();
        EXPECT_EQ(probe->read().width, 64);
    }
}

TEST_F(Playback, OpeningASecondVideoWhilePausedShowsItsFirstFrame)
{
    auto const a = clip("a.mkv", juce::Colours::red);
    auto const b = clip("b.mkv", juce::Colours::lime);
    setPlaybackSeconds(0.0);
    ASSERT_TRUE(openAndWait(*probe->renderer, a, ZEV::VideoFileInfo::Mono));
    // Frame 0 has no block lit, so it is black whatever the clip's colour; only a later frame can
    // tell a from b.
    ASSERT_TRUE(probe->waitFor([](const TextureImage& t) { return t.valid() && t.colourAt(0, 0) == juce::Colours::black; }));
    setPlaybackSeconds(0.13); // frame 3: blocks 0 and 1 lit
    ASSERT_TRUE(probe->waitFor([](const TextureImage& t) { return t.index() == 3 && t.colourAt(4, 8) == juce::Colours::red; }))
        << probe->read().index() << " " << gui_test::describe(probe->read().colourAt(4, 8));
    setPlaybackSeconds(0.0);
    ASSERT_TRUE(probe->waitFor([](const TextureImage& t) { return t.index() == 0; }));
    ASSERT_TRUE(openAndWait(*probe->renderer, b, ZEV::VideoFileInfo::Mono));
    // 0.13 x 25 is 3.25, so frame 3 again: lit blocks in red would mean that a is still being
    // shown.
    setPlaybackSeconds(0.13);
    EXPECT_TRUE(probe->waitFor([](const TextureImage& t) { return t.index() == 3 && t.colourAt(4, 8) == juce::Colours::lime; }));
    EXPECT_EQ(probe->renderer->getLoadedVideoPath(), b.getFullPathName().toStdString());
}

TEST_F(Playback, AfterClearNothingIsLoadedAndNothingSaved)
{
    auto const video = clip("index.mkv", juce::Colours::white);
    auto& renderer = *probe->renderer;
    ASSERT_TRUE(openAndWait(renderer, video, ZEV::VideoFileInfo::OverUnder));
    renderer.showVideoWindow(true);
    EXPECT_TRUE(renderer.isWindowVisible());
    renderer.clear();
    EXPECT_FALSE(renderer.isMediaLoaded());
    EXPECT_FALSE(renderer.isWindowVisible());
    juce::XmlElement xml("ZEV_TALVERIN_SPAT");
    renderer.saveSettings(&xml);
    EXPECT_TRUE(xml.hasAttribute("loadedVideo"));
    EXPECT_EQ(xml.getStringAttribute("loadedVideo"), "");
    // Clearing empties the path but keeps the format: the video was opened as OverUnder, and 1 is
    // still saved.
    EXPECT_EQ(xml.getIntAttribute("loadedVideoFormat"), 1);
    // A new server comes with the next video.
    EXPECT_TRUE(openAndWait(renderer, video, ZEV::VideoFileInfo::Mono));
    EXPECT_TRUE(renderer.isMediaLoaded());
}

} // namespace

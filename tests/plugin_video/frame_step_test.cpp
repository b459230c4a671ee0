// The frame step against the scripted library, read back through a client
// context: blanking outside the video (once), dropped and taken frames, the
// shown frame, a client added while paused, oversize frames. The renderer
// steps while a video is loaded: each test opens one (the scripted library
// takes any file).
#include "video_rig.h"

namespace {

using namespace video_test;

constexpr std::uint32_t kRed = 0xffff0000u;   // B, G, R, A bytes: 00 00 ff ff
constexpr std::uint32_t kGreen = 0xff00ff00u;
constexpr std::uint32_t kBlue = 0xff0000ffu;

struct FrameStep : ::testing::Test {
    Script script;
    std::shared_ptr<ZEV::SharedGlRenderer> renderer;
    std::unique_ptr<TextureProbe> probe;
    juce::File video;

    void SetUp() override
    {
        ASSERT_TRUE(script.ok());
        script.reset();
        mediaFolder = variantFolder("instrumented");
        renderer = ZEV::SharedGlRenderer::get();
        mediaFolder = ZEV_STANDIN_MEDIA_DIR;
        probe = std::make_unique<TextureProbe>();
        ASSERT_TRUE(probe->waitReady());
        video = juce::File::createTempFile(".mkv");
        ASSERT_TRUE(video.replaceWithText("x"));
        ASSERT_TRUE(openAndWait(*renderer, video, ZEV::VideoFileInfo::Mono));
    }
    void TearDown() override
    {
        probe.reset();
        renderer.reset();
        settle();
        (void)video.deleteFile();
    }
    // Shows frame n in the colour and waits for it.
    void show(std::int64_t n, std::uint32_t bgra, int w = 8, int h = 4)
    {
        script.set(n, 100);
        script.queue(n, w, h, bgra);
        ASSERT_TRUE(probe->waitFor([&](const TextureImage& t) {
            return t.width == w && t.height == h && t.colourAt(0, 0) == colourOf(bgra);
        }));
    }
    static juce::Colour colourOf(std::uint32_t bgra)
    {
        return juce::Colour((bgra >> 16) & 0xff, (bgra >> 8) & 0xff, bgra & 0xff);
    }
    // Lets the master context repaint a few times.
    void someRepaints() { gui_test::pump(120); }
};

TEST_F(FrameStep, OutsideTheVideoBlanksOnceAtTheLastSize)
{
    for (std::int64_t outside : { std::int64_t(100), std::int64_t(-1) }) {
        show(5, kRed, 8, 4);
        script.set(outside, 100);
        ASSERT_TRUE(probe->waitFor([](const TextureImage& t) { return t.valid() && t.colourAt(3, 2) == juce::Colours::black; }))
            << outside;
        auto const image = probe->read();
        EXPECT_EQ(image.width, 8);
        EXPECT_EQ(image.height, 4);
        int const refreshes = probe->refreshes.load();
        someRepaints();
        EXPECT_EQ(probe->refreshes.load(), refreshes) << "black uploaded again for " << outside;
    }
}

TEST_F(FrameStep, TheLastFrameIsFetchedAndACountOfZeroBlanksNothing)
{
    show(99, kGreen);
    script.set(100, 0); // no count: nothing is outside
    someRepaints();
    EXPECT_EQ(probe->read().colourAt(1, 1), colourOf(kGreen));
}

TEST_F(FrameStep, EarlierFramesAreDroppedAndTheWantedOneTaken)
{
    show(3, kBlue);
    // The client's pending re-upload goes first, with the next wanted frame.
    script.set(4, 100);
    someRepaints();
    script.set(3, 100); // the shown frame: each step ends before reading
    someRepaints();
    int const refreshes = probe->refreshes.load();
    script.queue(10, 8, 4, kRed);
    script.queue(11, 8, 4, kGreen);
    script.queue(12, 8, 4, kRed);
    script.set(12, 100);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return script.pending() == 0; }));
    ASSERT_TRUE(probe->waitFor([](const TextureImage& t) { return t.colourAt(0, 0) == juce::Colours::red; }));
    // Frame 11 was green: had it gone up, a second refresh would show.
    EXPECT_EQ(probe->refreshes.load() - refreshes, 1);
}

TEST_F(FrameStep, TheShownFrameIsNotUploadedAndTheReuploadWaits)
{
    show(7, kRed);
    // A second client asks for a re-upload; the shown frame ends each step
    // before it, until another frame is wanted.
    auto second = std::make_unique<TextureProbe>();
    ASSERT_TRUE(second->waitReady());
    // The second client sees the frame at once: the re-attached master
    // re-uploaded the store.
    ASSERT_TRUE(second->waitFor([](const TextureImage& t) { return t.colourAt(0, 0) == juce::Colours::red; }));
    someRepaints();
    int const quiet = second->refreshes.load();
    someRepaints();
    EXPECT_EQ(second->refreshes.load(), quiet);
    // Wanting frame 8, not yet there: the waiting re-upload refreshes the clients.
    script.set(8, 100);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return second->refreshes.load() > quiet; }, 2000));
    EXPECT_EQ(second->read().colourAt(0, 0), juce::Colours::red);
    second.reset();
}

TEST_F(FrameStep, OversizeAndEmptyFramesAreIgnored)
{
    show(2, kBlue);
    script.set(3, 100);
    script.queue(3, 7680, 4320, kRed); // more than the store holds
    script.queue(3, 0, 4, kRed);
    script.queue(3, 8, -4, kRed);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return script.pending() == 0; }));
    someRepaints();
    auto const image = probe->read();
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.colourAt(0, 0), colourOf(kBlue));
    script.queue(3, 16, 8, kGreen);
    ASSERT_TRUE(probe->waitFor([](const TextureImage& t) { return t.width == 16 && t.colourAt(15, 7) == juce::Colours::lime; }));
}

TEST_F(FrameStep, TheFormatReachesTheLibraryOnEveryRepaint)
{
    juce::File const sideBySide = juce::File::createTempFile(".mkv");
    ASSERT_TRUE(sideBySide.replaceWithText("x"));
    renderer->openVideoFile(sideBySide, ZEV::VideoFileInfo::SideBySide);
    auto const opened = "openFile " + sideBySide.getFullPathName().toStdString() + " 2";
    ASSERT_TRUE(gui_test::pumpUntil([&] { return script.countOf("syncFormat 2") > 3 && script.countOf(opened) > 0; }));
    EXPECT_EQ(script.countOf(opened), 1);
    (void)sideBySide.deleteFile();
}

} // namespace

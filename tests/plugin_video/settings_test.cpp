// The renderer's part of a processor's saved state: the window restored
// hidden where it was (or centred when off every display), the video opened
// only when it changed and only from an absolute path to a regular file.
#include "video_rig.h"

#include <sys/stat.h>

namespace {

using namespace video_test;

// These tests pass XML elements through loadSettings and saveSettings and judge the renderer by
// what it writes back and by the calls that reach a scripted media server. The fixture makes the
// renderer against that server's folder, and script reads the server's log. Files to open hold
// only a word of text, since the server answers openFile without reading them. The log has to
// start empty in each test, because some tests count its openFile lines.
struct Settings : ::testing::Test {
    Script script;
    std::shared_ptr<ZEV::SharedGlRenderer> renderer;
    ScratchFolder folder;

    void SetUp() override
    {
        ASSERT_TRUE(script.ok());
        script.reset();
        mediaFolder = variantFolder("instrumented");
        renderer = ZEV::SharedGlRenderer::get();
        mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    }
    void TearDown() override
    {
        renderer.reset();
        settle();
    }
    // Each call saves into a fresh element, so the attribute count covers just what this one save
    // wrote.
    juce::XmlElement saved() const
    {
        juce::XmlElement xml("ZEV_TALVERIN_SPAT");
        renderer->saveSettings(&xml);
        return xml;
    }
    std::string file(const char* name)
    {
        std::string const path = folder.path + "/" + name;
        EXPECT_TRUE(juce::File(path).replaceWithText("video"));
        return path;
    }
};

TEST_F(Settings, WithoutAWindowOnlyTheVideoIsSaved)
{
    auto const xml = saved();
    EXPECT_EQ(xml.getNumAttributes(), 2);
    EXPECT_EQ(xml.getStringAttribute("loadedVideo"), "");
    // The default of -1 tells an attribute that was never written from a saved 0.
    EXPECT_EQ(xml.getIntAttribute("loadedVideoFormat", -1), 0);
}

TEST_F(Settings, AWindowIsRestoredHiddenWhereItWas)
{
    juce::XmlElement none("ZEV_TALVERIN_SPAT");
    renderer->loadSettings(&none);
    EXPECT_EQ(saved().getNumAttributes(), 2); // no window made

    juce::XmlElement xml("ZEV_TALVERIN_SPAT");
    // Saved as visible, yet the window must come back hidden; only its position is taken over.
    xml.setAttribute("windowVisible", 1);
    xml.setAttribute("windowX", 120);
    xml.setAttribute("windowY", 90);
    renderer->loadSettings(&xml);
    EXPECT_FALSE(renderer->isWindowVisible());
    auto const out = saved();
    EXPECT_EQ(out.getIntAttribute("windowVisible", -1), 0);
    EXPECT_EQ(out.getIntAttribute("windowX"), 120);
    EXPECT_EQ(out.getIntAttribute("windowY"), 90);

    renderer->showVideoWindow(true);
    EXPECT_TRUE(renderer->isWindowVisible());
    EXPECT_EQ(saved().getIntAttribute("windowVisible"), 1);
}

TEST_F(Settings, AWindowOffEveryDisplayIsCentredAtTheViewSize)
{
    juce::XmlElement xml("ZEV_TALVERIN_SPAT");
    xml.setAttribute("windowVisible", 0);
    xml.setAttribute("windowX", 5000);
    xml.setAttribute("windowY", -3000);
    renderer->loadSettings(&xml);
    auto const out = saved();
    // The bounds enclose the user areas of all displays together, without task bars or docks.
    auto const screens = juce::Desktop::getInstance().getDisplays().getRectangleList(true).getBounds();
    // No view attributes saved: the view falls back to 650 x 325.
    juce::Rectangle<int> const placed(out.getIntAttribute("windowX"), out.getIntAttribute("windowY"), 650, 325);
    // Two pixels allow for halves lost in integer division: in an area of 1920 x 1080 the top edge
    // would be 540 - 162.5 = 377.5, which no whole pixel meets.
    EXPECT_NEAR(placed.getCentreX(), screens.getCentreX(), 2);
    EXPECT_NEAR(placed.getCentreY(), screens.getCentreY(), 2);
}

TEST_F(Settings, TheSameVideoIsNotReopened)
{
    auto const path = file("a.mkv");
    juce::XmlElement xml("ZEV_TALVERIN_SPAT");
    xml.setAttribute("loadedVideo", juce::String::fromUTF8(path.c_str()));
    xml.setAttribute("loadedVideoFormat", 1);
    renderer->loadSettings(&xml);
    // This second load follows without any pumping in between, and the third comes once the path
    // is reported; neither may lead to another openFile.
    renderer->loadSettings(&xml);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return renderer->getLoadedVideoPath() == path; }, 5000));
    renderer->loadSettings(&xml);
    // The trailing 1 is the format, which the server logs after the path.
    EXPECT_EQ(script.countOf("openFile " + path + " 1"), 1);
    EXPECT_EQ(renderer->getLoadedVideoPath(), path);
    EXPECT_EQ(renderer->getVideoFormat(), 1);
    EXPECT_EQ(saved().getStringAttribute("loadedVideo"), juce::String::fromUTF8(path.c_str()));
}

TEST_F(Settings, OnlyAnAbsolutePathToARegularFileIsOpened)
{
    // Opening a pipe for reading would block until somebody writes to it, so the path has to be
    // turned down before any open. The .mkv ending shows that the name alone is not enough.
    std::string const fifo = folder.path + "/pipe.mkv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto const real = file("real.mkv");
    for (std::string const& bad : { fifo, std::string("/dev/zero"), std::string("relative/real.mkv"),
                                   std::string("real.mkv"), folder.path, folder.path + "/missing.mkv" }) {
        juce::XmlElement xml("ZEV_TALVERIN_SPAT");
        xml.setAttribute("loadedVideo", juce::String::fromUTF8(bad.c_str()));
        renderer->loadSettings(&xml);
        EXPECT_TRUE(renderer->getLoadedVideoPath().empty()) << bad;
    }
    EXPECT_EQ(script.countOf("openFile"), 0) << script.log();
    // The plain search finds the word anywhere in the log, whatever path follows it.
    EXPECT_EQ(script.log().find("openFile"), std::string::npos);
    // The same rule holds for a direct openVideoFile call, not just for restored settings.
    renderer->openVideoFile(juce::File(fifo), ZEV::VideoFileInfo::Mono);
    EXPECT_TRUE(renderer->getLoadedVideoPath().empty());
    EXPECT_EQ(script.log().find("openFile"), std::string::npos);
    (void)real;
}

} // namespace

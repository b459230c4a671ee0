// saveSettings on a worker (the host's state thread) while the message
// thread alternates openVideoFile and clear and frames play: every saved
// path is whole. JUCE is never compiled under ThreadSanitizer here, so this
// runs in the Release build as a stress test.
#include "video_rig.h"

#include <thread>

namespace {

using namespace video_test;

TEST(RendererThreads, SavingWhileVideosOpenAndCloseSeesWholePaths)
{
    ScratchFolder folder;
    std::string const a = folder.path + "/first video with a long name so that a torn copy would show.mkv";
    std::string const b = folder.path + "/b.mkv";
    ASSERT_TRUE(makeIndexClip(a, juce::Colours::white, 30));
    ASSERT_TRUE(makeIndexClip(b, juce::Colours::red, 30));
    mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    auto probe = std::make_unique<TextureProbe>();
    ASSERT_TRUE(probe->waitReady());
    auto renderer = probe->renderer;

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, torn { 0 };
    std::thread host([&] {
        while (!stop.load()) {
            juce::XmlElement xml("ZEV_TALVERIN_SPAT");
            renderer->saveSettings(&xml);
            auto const path = xml.getStringAttribute("loadedVideo").toStdString();
            if (!(path.empty() || path == a || path == b))
                torn.fetch_add(1);
            auto const format = xml.getIntAttribute("loadedVideoFormat", -1);
            if (format < 0 || format > 2)
                torn.fetch_add(1);
            saves.fetch_add(1);
        }
    });
    for (int round = 0; round < 40; ++round) {
        setPlaybackSeconds((round % 30) * 0.04);
        renderer->openVideoFile(juce::File(round % 2 == 0 ? a : b), static_cast<ZEV::VideoFileInfo::Format>(round % 3));
        gui_test::pump(10);
        if (round % 3 == 0) {
            renderer->showVideoWindow(round % 2 == 0);
            renderer->clear();
        }
        gui_test::pump(5);
    }
    stop.store(true);
    host.join();
    EXPECT_GT(saves.load(), 40);
    EXPECT_EQ(torn.load(), 0);
    renderer->clear();
    renderer.reset();
    probe.reset();
    setPlaybackSeconds(0.0);
    settle();
}

} // namespace

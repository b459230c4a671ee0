// One renderer per process while anybody holds it; the last holder on a
// worker thread hands the destruction to the message thread; clients come
// and go while frames play.
#include "video_rig.h"

#include <thread>

namespace {

using namespace video_test;

TEST(Lifecycle, TwoGetsShareOneRendererAndANewOneFollowsTheLastHolder)
{
    auto first = ZEV::SharedGlRenderer::get();
    auto second = ZEV::SharedGlRenderer::get();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(ZEV::SharedGlRenderer::getWithoutCreating().get(), first.get());
    first->onSpatialiserStateUpdate({ 0, 3 });
    std::weak_ptr<ZEV::SharedGlRenderer> old = first;
    first.reset();
    second.reset();
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(ZEV::SharedGlRenderer::getWithoutCreating(), nullptr);
    auto fresh = ZEV::SharedGlRenderer::get();
    EXPECT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->getLoadedVideoPath().empty());
    EXPECT_FALSE(fresh->isWindowVisible());
}

TEST(Lifecycle, AWorkerLettingGoLastLeavesTheDestructionToTheMessageThread)
{
    auto renderer = ZEV::SharedGlRenderer::get();
    // Its windows (made when a view needs them): the breakout window, hidden, and the master context's.
    renderer->showVideoWindow(false);
    settle();
    int const windows = juce::Desktop::getInstance().getNumComponents();
    std::thread worker([held = std::move(renderer)]() mutable { held.reset(); });
    worker.join();
    EXPECT_EQ(ZEV::SharedGlRenderer::getWithoutCreating(), nullptr);
    // Its windows are still there: nothing was destroyed on the worker.
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windows);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return juce::Desktop::getInstance().getNumComponents() == windows - 2; }));
}

TEST(Lifecycle, TwoHundredClientCyclesWhileFramesPlayEndInTime)
{
    ScratchFolder folder;
    std::string const path = folder.path + "/index.mkv";
    ASSERT_TRUE(makeIndexClip(path, juce::Colours::white));
    mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    auto watcher = std::make_unique<TextureProbe>();
    ASSERT_TRUE(watcher->waitReady());
    watcher->renderer->openVideoFile(juce::File(path), ZEV::VideoFileInfo::Mono);
    auto const start = juce::Time::getMillisecondCounter();
    for (int cycle = 0; cycle < 200; ++cycle) {
        setPlaybackSeconds((cycle % 100) * 0.04);
        auto client = std::make_unique<TextureProbe>();
        gui_test::pump(cycle % 3 == 0 ? 20 : 2);
        client.reset();
    }
    settle();
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 30000u);
    // Still playing: the watcher follows the time.
    setPlaybackSeconds(2.0);
    EXPECT_TRUE(watcher->waitFor([](const TextureImage& t) { return t.index() == 50; }));
    setPlaybackSeconds(0.0);
    watcher.reset();
    settle();
}

} // namespace

// Pannora instantiated by a host that never opens its editor: nothing of
// ours goes on the desktop, not even when a project restores the breakout
// window (on a display without a window manager each window of ours used to
// end the host).
#include "editor_test_support.h"

#include "spatialiser/video/SharedGlRenderer.h"

namespace {

int desktopWindows() { return juce::Desktop::getInstance().getNumComponents(); }

TEST(WithoutAnEditor, PannoraPutsNoWindowOnTheDesktop)
{
    ASSERT_EQ(ZEV::SharedGlRenderer::getWithoutCreating(), nullptr) << "a renderer of an earlier test still lives";
    int const before = desktopWindows();
    auto processor = editor_test::makeSpatialiser(2);
    ASSERT_TRUE(gui_test::pumpUntil([] { return ZEV::SharedGlRenderer::getWithoutCreating() != nullptr; }, 2000))
        << "the processor fetched no renderer within 2 s";
    auto renderer = ZEV::SharedGlRenderer::getWithoutCreating();

    juce::XmlElement project("ZEV_TALVERIN_SPAT");
    project.setAttribute("windowVisible", 1);
    project.setAttribute("windowX", 120);
    project.setAttribute("windowY", 90);
    renderer->loadSettings(&project);
    // A fixed time: shows that no window appears later either.
    gui_test::pump(300);
    EXPECT_EQ(desktopWindows(), before);
    EXPECT_FALSE(renderer->isWindowVisible());

    // The restored window keeps its place in the saved state and takes it
    // when shown.
    juce::XmlElement saved("ZEV_TALVERIN_SPAT");
    renderer->saveSettings(&saved);
    EXPECT_EQ(saved.getIntAttribute("windowVisible", -1), 0);
    EXPECT_EQ(saved.getIntAttribute("windowX"), 120);
    EXPECT_EQ(saved.getIntAttribute("windowY"), 90);
    renderer->showVideoWindow(true);
    EXPECT_TRUE(renderer->isWindowVisible());
    EXPECT_GT(desktopWindows(), before);
    juce::XmlElement shown("ZEV_TALVERIN_SPAT");
    renderer->saveSettings(&shown);
    EXPECT_EQ(shown.getIntAttribute("windowX"), 120);
    EXPECT_EQ(shown.getIntAttribute("windowY"), 90);
    renderer->showVideoWindow(false);
}

} // namespace

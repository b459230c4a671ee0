#pragma once
// Formshift's and Helmix's editors with their processors in process, the
// real shell and UI server of libCorehall.so serving the pages of ui/ from
// a temporary HOME, on the virtual display. The tests run on the message
// thread (tests/support/gui/gui_main.cpp).
#include "control/PluginProcessor.h"
#include "converter/PluginProcessor.h"
#include "converter/ReactUIConverter.h"
#include "plugin_widgets/gui_test_support.h"

#include "support/PagesHome.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace WebEditorTest {

using ZEV::Audio::ControlPlugin;
using ZEV::Audio::ZEVConverter;

// The pages in a temporary HOME (tests/support/PagesHome.h). WebKit's
// accelerated compositing is off: the virtual display has no GPU.
class WebPagesHome : public PagesHome {
public:
    WebPagesHome()
        : PagesHome("zev_web_editors")
    {
    }
    void SetUp() override
    {
        ASSERT_EQ(setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1), 0);
        PagesHome::SetUp();
    }
};

inline unsigned short serverPort()
{
    auto* shell = ZEV::PluginShell::get();
    gui_test::pumpUntil([shell] { return shell->uiServerPort.load() != 0; }, 5000);
    return shell->uiServerPort.load();
}

// Helmix lives once per process: the factory's real processor, or null.
inline std::unique_ptr<ControlPlugin> makeHelmix()
{
    std::unique_ptr<juce::AudioProcessor> made(ControlPlugin::create());
    auto* helmix = dynamic_cast<ControlPlugin*>(made.get());
    if (helmix == nullptr)
        return nullptr;
    made.release();
    return std::unique_ptr<ControlPlugin>(helmix);
}

inline unsigned short instanceOf(ControlPlugin& helmix) { return helmix.getBridge().instance.load(); }

// Waits (running the message loop) until the bridge holds its instance.
template <typename Read>
bool waitForInstance(Read read)
{
    return gui_test::pumpUntil([&] { return read() != ZEV::UI::kNoInstance; }, 5000);
}

// Puts an editor on the screen at (x, y).
inline void show(juce::Component& editor, int x = 20, int y = 20)
{
    editor.setTopLeftPosition(x, y);
    editor.addToDesktop(0);
    editor.setVisible(true);
}

// Formshift's web editor of the processor, on the screen once its page has
// loaded; null when the editor is not the web editor or no page loaded
// within 30 s.
inline std::unique_ptr<ZEV::UI::ReactUIConverter> showConverterPage(ZEVConverter& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> made(processor.createEditor());
    if (dynamic_cast<ZEV::UI::ReactUIConverter*>(made.get()) == nullptr)
        return nullptr;
    std::unique_ptr<ZEV::UI::ReactUIConverter> editor(static_cast<ZEV::UI::ReactUIConverter*>(made.release()));
    show(*editor);
    auto& view = editor->getWebView();
    if (!gui_test::pumpUntil([&] { return view.finishedUrl.startsWith("http"); }, 30000))
        return nullptr;
    return editor;
}

// Grabs the editor's window as it is on the screen (the embedded web view
// is a window of another process: a component snapshot would miss it).
inline bool grabWindow(juce::Component& editor, const std::string& png)
{
    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return false;
    // The peer's handle is its X window id.
    auto const window = reinterpret_cast<unsigned long>(peer->getNativeHandle());
    std::string const folder = ZEV_BINARY_DIR "/gallery";
    std::string const command =
        "mkdir -p '" + folder + "' && import -window " + std::to_string(window) + " '" + folder + "/" + png + "'";
    return std::system(command.c_str()) == 0;
}

// A grab grabWindow wrote.
inline juce::Image grabbed(const std::string& png)
{
    return juce::ImageFileFormat::loadFrom(juce::File(ZEV_BINARY_DIR "/gallery/" + png));
}

inline bool nearRgb(juce::Colour c, juce::uint32 rgb)
{
    juce::Colour const want(0xff000000u | rgb);
    return std::abs(c.getRed() - want.getRed()) <= 3 && std::abs(c.getGreen() - want.getGreen()) <= 3
        && std::abs(c.getBlue() - want.getBlue()) <= 3;
}

// Whether a grabbed page shows the page's cards over a good part of it.
inline bool showsCards(const juce::Image& image)
{
    int cardPixels = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            cardPixels += nearRgb(image.getPixelAt(x, y), 0x2a2c30) ? 1 : 0;
    return cardPixels * 4 > image.getWidth() * image.getHeight() / 5;
}

// Checks a grabbed page: the window's size, the page background in its top
// left corner and the page's cards over a good part of it (a view that
// drew nothing shows neither colour).
inline void expectPageDrawn(const std::string& png, int width, int height)
{
    auto const image = grabbed(png);
    ASSERT_TRUE(image.isValid()) << png;
    EXPECT_EQ(image.getWidth(), width);
    EXPECT_EQ(image.getHeight(), height);
    EXPECT_TRUE(nearRgb(image.getPixelAt(3, 3), 0x1e1f22)) << image.getPixelAt(3, 3).toDisplayString(false);
    EXPECT_TRUE(showsCards(image)) << png;
}

} // namespace WebEditorTest

// The web editors against the real UI server: sizes, the page address,
// the page loaded in the system web view, the controller view's one-page
// rule, Helmix's height limit, and a screen grab of each.
#include "WebEditorRig.h"

#include "control/ControlReactUI.h"
#include "converter/ReactUIConverter.h"

#include <cstdlib>

namespace {

using namespace WebEditorTest;
using ZEV::UI::ControlReactUI;
using ZEV::UI::ReactUIConverter;

auto* const pagesHome = static_cast<WebPagesHome*>(::testing::AddGlobalTestEnvironment(new WebPagesHome));

constexpr int kPageMilliseconds = 30000;

// Grabs the editor's window, with the message loop running between grabs,
// until the page's script has drawn its cards; false when it has not in time.
bool grabOnceDrawn(juce::Component& editor, const std::string& png)
{
    auto nextGrab = juce::Time::getMillisecondCounter();
    return gui_test::pumpUntil(
        [&] {
            if (juce::Time::getMillisecondCounter() < nextGrab)
                return false;
            nextGrab = juce::Time::getMillisecondCounter() + 100;
            return grabWindow(editor, png) && showsCards(grabbed(png));
        },
        kPageMilliseconds);
}

juce::String expected(const char* page, unsigned short port, unsigned short instance)
{
    return juce::String("http://127.0.0.1:") + juce::String(port) + "/" + page + "/index.html?idx="
        + juce::String(instance);
}

TEST(FormshiftWebEditor, ShowsTheConverterPageOfItsInstance)
{
    ZEVConverter processor;
    ASSERT_TRUE(waitForInstance([&] { return processor.getUiInstance(); }));
    auto const port = serverPort();
    ASSERT_NE(port, 0);

    std::unique_ptr<juce::AudioProcessorEditor> made(processor.createEditor());
    auto* editor = dynamic_cast<ReactUIConverter*>(made.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 370);
    EXPECT_EQ(editor->getHeight(), 630);
    auto const address = expected("converter", port, processor.getUiInstance());
    EXPECT_EQ(editor->getPageAddress(), address);
    EXPECT_EQ(editor->getWebView().getBounds(), juce::Rectangle<int>(0, 0, 370, 630));

    show(*editor);
    auto& view = editor->getWebView();
    EXPECT_TRUE(gui_test::pumpUntil([&] { return view.finishedUrl == address; }, kPageMilliseconds));
    EXPECT_EQ(view.finishedUrl, address);
    EXPECT_TRUE(grabOnceDrawn(*editor, "formshift_editor.png")) << "the page's script drew no controls";
    expectPageDrawn("formshift_editor.png", 370, 630);

    editor->setSize(420, 500); // the host resizes the window
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 420, 500));
    made.reset();
}

TEST(FormshiftWebEditor, AddressWithoutAnInstanceCarries65535)
{
    EXPECT_EQ(ReactUIConverter::pageAddress(22222, ZEV::UI::kNoInstance),
              "http://127.0.0.1:22222/converter/index.html?idx=65535");
    EXPECT_EQ(ReactUIConverter::pageAddress(8, 0), "http://127.0.0.1:8/converter/index.html?idx=0");
}

TEST(HelmixWebEditor, ShowsTheControllerPageOfItsInstanceAndNothingElse)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    ASSERT_TRUE(waitForInstance([&] { return instanceOf(*helmix); }));
    auto const port = serverPort();

    std::unique_ptr<juce::AudioProcessorEditor> made(helmix->createEditor());
    auto* editor = dynamic_cast<ControlReactUI*>(made.get());
    ASSERT_NE(editor, nullptr);
    // 0.8 x 1024 is above 800: the height stays.
    EXPECT_EQ(editor->getWidth(), 380);
    EXPECT_EQ(editor->getHeight(), 800);
    auto& view = editor->getWebView();
    auto const address = expected("controller", port, instanceOf(*helmix));
    EXPECT_EQ(view.allowedUrl, address);
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 380, 800));

    show(*editor);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return view.finishedUrl == address; }, kPageMilliseconds));
    EXPECT_EQ(view.finishedUrl, address);
    EXPECT_TRUE(grabOnceDrawn(*editor, "helmix_editor.png")) << "the page's script drew no controls";
    expectPageDrawn("helmix_editor.png", 380, 800);

    // Only the exact address may load.
    auto const other = [&](const char* from, const char* to) { return address.replace(from, to); };
    const juce::String refused[] = { other("idx=", "idx=1"),
                                     address + "&x=1",
                                     address + "#top",
                                     address.upToFirstOccurrenceOf("?", false, false),
                                     other("/controller/", "/converter/"),
                                     other("/controller/", "/Controller/"),
                                     other("127.0.0.1", "localhost"),
                                     "https://example.com/",
                                     "about:blank",
                                     {} };
    EXPECT_TRUE(view.pageAboutToLoad(address));
    for (auto const& url : refused)
        EXPECT_FALSE(view.pageAboutToLoad(url)) << url;

    // Another page of the same server is refused: the view keeps its page.
    view.finishedUrl.clear();
    view.goToURL(expected("converter", port, 0));
    // A fixed time: shows that the other page does not load.
    gui_test::pump(3000);
    EXPECT_TRUE(view.finishedUrl.isEmpty()) << view.finishedUrl;
    // Its own address loads again.
    view.goToURL(address);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return view.finishedUrl == address; }, kPageMilliseconds));
    made.reset();
    helmix.reset();
}

TEST(HelmixWebEditor, AddressCarriesPortAndInstance)
{
    EXPECT_EQ(ControlReactUI::pageAddress(22222, 3), "http://127.0.0.1:22222/controller/index.html?idx=3");
    EXPECT_EQ(ControlReactUI::pageAddress(22222, ZEV::UI::kNoInstance),
              "http://127.0.0.1:22222/controller/index.html?idx=65535");
}

TEST(HelmixWebEditor, HeightIsAtMostFourFifthsOfTheMainDisplay)
{
    auto display = [](int userHeight) {
        juce::Displays::Display d;
        d.userArea = { 0, 0, 1600, userHeight };
        d.totalArea = d.userArea;
        return d;
    };
    struct Case {
        int userHeight;
        int height;
        int limited;
    };
    const Case cases[] = { { 700, 800, 560 }, { 1200, 800, 800 }, { 1000, 800, 800 },
                           { 999, 800, 799 }, { 701, 800, 560 }, { 700, 300, 300 } };
    for (auto const& c : cases) {
        auto const d = display(c.userHeight);
        EXPECT_EQ(ControlReactUI::limitHeight(c.height, &d), c.limited) << c.userHeight;
    }
    // Without a main display (no RandR) the height stays.
    EXPECT_EQ(ControlReactUI::limitHeight(800, nullptr), 800);
}

// Run by CTest on screens of 700 and 1200 pixels (ZEV_SCREEN_HEIGHT).
TEST(HelmixWebEditor, EditorOnTheVirtualScreen)
{
    const char* screen = std::getenv("ZEV_SCREEN_HEIGHT");
    if (screen == nullptr)
        GTEST_SKIP() << "runs on a screen of a set height";
    int const screenHeight = std::atoi(screen);
    auto const* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->userArea.getHeight(), screenHeight);

    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor(helmix->createEditor());
    EXPECT_EQ(editor->getWidth(), 380);
    EXPECT_EQ(editor->getHeight(), screenHeight == 700 ? 560 : 800);
    editor.reset();
    helmix.reset();
}

} // namespace

namespace {

// Run by CTest without a display (ZEV_NO_DISPLAY), as when a host or the
// LV2 file generator opens an editor on a machine without X: the web view's
// process cannot start, and the editors come and go without writing to it.
TEST(WebEditorsWithoutDisplay, ComeAndGoWithoutTheWebViewProcess)
{
    if (std::getenv("ZEV_NO_DISPLAY") == nullptr)
        GTEST_SKIP() << "runs without a display";
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
    ZEVConverter processor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        auto* web = dynamic_cast<ReactUIConverter*>(editor.get());
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->getWebView().getNumChildComponents(), 0);
    }
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor(helmix->createEditor());
    EXPECT_EQ(editor->getWidth(), 380);
    EXPECT_EQ(editor->getHeight(), 800); // no main display: the height stays
    editor.reset();
}

} // namespace

/*
 * Opens the spatialiser's editor on a prepared processor and checks its size, its layout and the
 * traffic between the two. Most tests write the processor's fields and call refresh() to carry
 * them into the widgets; the name test goes the other way. The video test also involves the shared
 * renderer, whose changes reach the view through the message loop and so are waited for. The last
 * test writes a picture of the whole editor to disk.
 */
#include "editor_test_support.h"

#include "framework/crash/CrashReportSettings.h"

#include <cstdlib>

namespace {

using namespace editor_test;
using S = ZEV::Audio::Source;
using Editor = ZEV::UI::ZEVSpatialiserEditor;

// The caller owns the editor, and gets null if createEditor() returns another type. Callers
// declare the processor first, so the editor is destroyed before the processor it refers to. The
// check inside is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
// value.
std::unique_ptr<Editor> openEditor(ZEV::Audio::ZEVSpatialiser& processor)
{
    EXPECT_TRUE(processor.hasEditor());
    return std::unique_ptr<Editor>(dynamic_cast<Editor*>(processor.createEditor()));
}

TEST(EditorSize, FitsTheMonitor)
{
    auto processor = makeSpatialiser(2);
    auto editor = openEditor(*processor);
    ASSERT_NE(editor, nullptr);
    auto const screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // On 1280 x 1024 the screen limits are 1024 and 921, both above the wanted size, so the result
    // is 955 x 903. On 1000 x 800 both limits apply: 0.8 x 1000 = 800 and 0.9 x 800 = 720.
    struct Case {
        int screenWidth, screenHeight, width, height;
    };
    // min(940 + 15, 0.8 x width) by min(903, 0.9 x height).
    Case const cases[] = { { 1280, 1024, 955, 903 }, { 1000, 800, 800, 720 } };
    // Without this flag a screen of some other size would skip both cases and the test would pass
    // having compared nothing.
    bool matched = false;
    for (auto const& c : cases)
        if (screen.getWidth() == c.screenWidth && screen.getHeight() == c.screenHeight) {
            matched = true;
            EXPECT_EQ(editor->getWidth(), c.width);
            EXPECT_EQ(editor->getHeight(), c.height);
            EXPECT_EQ(editor->getViewport().getBounds(), juce::Rectangle<int>(0, 0, c.width, c.height));
        }
    EXPECT_TRUE(matched) << "no expectation for a " << screen.getWidth() << " x " << screen.getHeight() << " screen";
    // The view keeps its full size whatever the window got; on a small screen the viewport shows
    // only part of it.
    EXPECT_EQ(editor->getView().getBounds(), juce::Rectangle<int>(0, 0, 940, 903));
    // The same monitor on later refreshes changes nothing.
    auto const before = editor->getBounds();
    editor->refresh();
    EXPECT_EQ(editor->getBounds(), before);
}

TEST(Editor, ViewLayout)
{
    auto processor = makeSpatialiser(7);
    auto editor = openEditor(*processor);
    auto& view = editor->getView();
    // The edges line up: the source tab ends at 15 + 330 = 345, as does the name editor at 216 +
    // 129, and the panner starts 15 further on. Panner and pop-out button both end at the view's
    // width, 940.
    EXPECT_EQ(view.getInputCombo().getBounds(), juce::Rectangle<int>(15, 20, 135, 20));
    EXPECT_EQ(view.getSourceTab().getBounds(), juce::Rectangle<int>(15, 60, 330, 803));
    EXPECT_EQ(view.getPannerView().getBounds(), juce::Rectangle<int>(360, 60, 580, 803));
    EXPECT_EQ(view.getPopoutButton().getBounds(), juce::Rectangle<int>(900, 10, 40, 40));
    EXPECT_EQ(view.getVideoLoader().getBounds(), juce::Rectangle<int>(360, 20, 165, 20));
    // The test program is no Reaper: the instance name is not editable here.
    EXPECT_FALSE(view.getNameLabel().isVisible());
    EXPECT_FALSE(view.getNameEditor().isVisible());
    EXPECT_EQ(view.getNameEditor().getBounds(), juce::Rectangle<int>(216, 20, 129, 20));
    EXPECT_EQ(ZEV::getCrashReportModule().name, "Pannora");
}

TEST(Editor, RefreshFollowsTheProcessor)
{
    auto processor = makeSpatialiser(7);
    auto editor = openEditor(*processor);
    auto& tab = editor->getView().getSourceTab();
    // Tabs follow the input type, not the bus: 5.0 gives five tabs although the processor has
    // seven input channels.
    processor->setInputType(ZEV::FivePointZero);
    editor->refresh();
    EXPECT_EQ(tab.getNumTabs(), 5);
    // Storing the value does not move the tab by itself; refresh() does. The index counts from 0,
    // so 2 is the third tab, and the grid button takes that source's palette colour.
    processor->selectedSource.store(2);
    editor->refresh();
    EXPECT_EQ(tab.getCurrentTabIndex(), 2);
    EXPECT_EQ(editor->getView().getPannerView().getGridButton().findColour(ZEV::LookAndFeel::accentColourId),
              ZEV::Colours::Palette[2]);
    processor->panner3dVisible.store(true);
    editor->refresh();
    EXPECT_TRUE(editor->getView().getPannerView().getPanner3d().isVisible());
}

TEST(Editor, VideoCardAndPopoutFollowTheRenderer)
{
    auto processor = makeSpatialiser(2);
    auto editor = openEditor(*processor);
    auto& view = editor->getView();
    auto renderer = ZEV::SharedGlRenderer::get();
    EXPECT_FALSE(view.getVideoLoader().isVisible());
    EXPECT_FALSE(view.getPopoutButton().isEnabled());
    // Calling the handler directly bypasses the disabled button, so this proves that the handler
    // itself opens no window while no video is loaded.
    view.buttonClicked(&view.getPopoutButton());
    EXPECT_FALSE(renderer->isWindowVisible());

    // A short clip made here, opened through our media-server stand-in.
    auto const clip = juce::File::createTempFile(".mkv");
    // Five frames at 25 per second make a clip of 0.2 s. The timeout keeps a stuck ffmpeg from
    // hanging the test run, and any exit code but 0 ends the test here.
    ASSERT_EQ(std::system(("timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                           "color=c=blue:size=64x32:rate=25 -frames:v 5 -c:v ffv1 '"
                           + clip.getFullPathName().toStdString() + "'").c_str()),
              0);
    renderer->openVideoFile(clip, ZEV::VideoFileInfo::Mono);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return view.getVideoLoader().isVisible(); }, 2000));
    EXPECT_TRUE(view.getPopoutButton().isEnabled());
    // The window is shown within the call, but the button's lit state follows the renderer later,
    // so that is waited for.
    view.buttonClicked(&view.getPopoutButton());
    EXPECT_TRUE(renderer->isWindowVisible());
    ASSERT_TRUE(gui_test::pumpUntil([&] { return view.getPopoutButton().getToggleState(); }, 2000));

    // The window closed elsewhere clears the button.
    renderer->showVideoWindow(false);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return !view.getPopoutButton().getToggleState(); }, 2000));

    // "X" unloads the video.
    for (auto* child : view.getVideoLoader().getChildren())
        if (auto* x = dynamic_cast<juce::TextButton*>(child))
            x->triggerClick();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return !view.getVideoLoader().isVisible(); }, 2000));
    // The renderer is shared, so unloading here also leaves it without media for whatever test
    // uses it next.
    EXPECT_FALSE(renderer->isMediaLoaded());
    EXPECT_FALSE(view.getPopoutButton().isEnabled());
    (void)clip.deleteFile();
}

TEST(Editor, InputMenuDimsTheView)
{
    auto processor = makeSpatialiser(2);
    auto editor = openEditor(*processor);
    auto& view = editor->getView();
    auto const plain = gui_test::snapshot(view);
    // The menu callbacks are called directly; no real menu opens, so nothing but the dimming can
    // change the snapshot.
    view.onComboMenuOpen(view.getInputCombo());
    EXPECT_TRUE(view.isDimmed());
    auto const dimmed = gui_test::snapshot(view);
    // The footer area: background dimmed towards the background colour.
    EXPECT_FALSE(gui_test::samePixels(plain, dimmed));
    view.onComboMenuClose(view.getInputCombo());
    EXPECT_FALSE(view.isDimmed());
}

TEST(Editor, ControlParameterIndexOfWidgets)
{
    auto processor = makeSpatialiser(2);
    auto editor = openEditor(*processor);
    ZEV::Slider slider { {} };
    slider.bindAndApplySettings(processor->getAudioSource(0).getParameter(S::Elevation));
    int const index = processor->getAudioSource(0).getParameter(S::Elevation)->getParameterIndex();
    // JUCE gives -1 for a parameter that belongs to no processor. Ruling that out first keeps the
    // comparisons below from passing as -1 against -1.
    ASSERT_GE(index, 0);
    EXPECT_EQ(editor->getControlParameterIndex(slider), index);
    // A click usually lands on a child of the slider, so the lookup has to find the parameter from
    // there too. A widget bound to none gives -1.
    EXPECT_EQ(editor->getControlParameterIndex(*slider.getChildComponent(0)), index);
    ZEV::Label label;
    EXPECT_EQ(editor->getControlParameterIndex(label), -1);
    // False means the key was not used, which leaves it for the host.
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress('g')));
}

TEST(Editor, NameEditsReachTheProcessor)
{
    auto processor = makeSpatialiser(2);
    auto editor = openEditor(*processor);
    auto& name = editor->getView().getNameEditor();
    // The synchronous notification runs the callback before setText returns, so the processor can
    // be checked at once, without pumping messages.
    name.setText("Dialogue", juce::sendNotificationSync);
    EXPECT_EQ(processor->getUiName(), "Dialogue");
}

// The picture to look at: a 5.0 bed arranged on its layout, tab 2 selected.
TEST(Editor, Picture)
{
    auto processor = makeSpatialiser(5);
    // Order matters: arranging reads the input type, and it puts sources on the layout at distance
    // 1, so source 1 gets its distance of 3 only afterwards.
    processor->setInputType(ZEV::FivePointZero);
    processor->arrangeSourcesAsVirtualSpeakers();
    setParam(*processor, 1, S::Distance, 3.0f);
    setParam(*processor, 1, S::DirectionalToggle, 1.0f);
    processor->mapSize.store(10.0f);
    processor->selectedSource.store(1);
    auto editor = openEditor(*processor);
    editor->refresh();
    gui_test::pump(100);
    auto const image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    juce::File const out(juce::String(ZEV_BINARY_DIR) + "/gallery/pannora_editor.png");
    out.getParentDirectory().createDirectory();
    // A JUCE FileOutputStream appends to an existing file, so a picture from an earlier run has to
    // be deleted first.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    EXPECT_PIXEL(image, 5, 5, ZEV::Colours::Background);
}

} // namespace

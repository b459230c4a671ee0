/*
 * Drives the file loading and saving widgets through drops, right clicks and button clicks, then
 * checks listener events, label text and open windows. Small listeners record what the widgets
 * report, so a test can compare a list or a count with what it expects. Button clicks are
 * delivered later through the message queue, so a test must run the message loop with pump or
 * pumpUntil before it looks at their result. Modal windows are global to the process, so a test
 * that opens one closes it again before it ends.
 */
#include "gui_test_support.h"

namespace {

using namespace ZEV;

struct LoadLog : FileLoader::Listener {
    std::vector<std::string> events;
    void onBeforeFileOpen(FileLoader&) override { events.push_back("before"); }
    void onFileLoad(FileLoader& l) override { events.push_back("load " + l.getLoadedFile().getFileName().toStdString()); }
};

struct FileLoaderFixture : ::testing::Test {
    // TemporaryFile picks an unused name and deletes the file at destruction, but does not create
    // it. SetUp writes a byte or so into each one so that the paths really exist.
    juce::TemporaryFile first { ".mp4" }, second { ".mp4" }, text { ".txt" };
    FileLoader loader { "*.mp4", "No video", false };
    LoadLog log;
    void SetUp() override
    {
        for (auto* f : { &first, &second, &text })
            ASSERT_TRUE(f->getFile().replaceWithText("x"));
        loader.addListener(&log);
        loader.setSize(350, 25);
        loader.resized();
    }
    // The three accessors depend on the order in which the loader adds its children: label, load
    // button, clear button. Reordering them there means changing the indices here.
    juce::Label& label() { return *dynamic_cast<juce::Label*>(loader.getChildComponent(0)); }
    juce::Button& loadButton() { return *dynamic_cast<juce::Button*>(loader.getChildComponent(1)); }
    juce::Button& clearButton() { return *dynamic_cast<juce::Button*>(loader.getChildComponent(2)); }
};

TEST_F(FileLoaderFixture, DroppingLoadsOnlyTheFirstFileAndShowsTheClearButton)
{
    EXPECT_FALSE(clearButton().isVisible());
    juce::StringArray const files { first.getFile().getFullPathName(), second.getFile().getFullPathName() };
    ASSERT_TRUE(loader.isInterestedInFileDrag(files));
    loader.filesDropped(files, 1, 1);
    EXPECT_EQ(loader.getLoadedFile(), first.getFile());
    // The whole list is compared, so this also shows that the second file caused no event and that
    // a drop does not send the "before" event of the load button.
    EXPECT_EQ(log.events, (std::vector<std::string> { "load " + first.getFile().getFileName().toStdString() }));
    EXPECT_EQ(label().getText(), first.getFile().getFileName());
    EXPECT_TRUE(clearButton().isVisible());
    EXPECT_EQ(clearButton().getBounds().getWidth(), 20);

    // Clearing notifies and shows the placeholder again.
    log.events.clear();
    clearButton().triggerClick();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return !log.events.empty(); }));
    // Clearing reports an empty File through the same callback as a load. Its file name is empty,
    // so the entry is "load " with the trailing space.
    EXPECT_EQ(log.events, (std::vector<std::string> { "load " }));
    EXPECT_EQ(label().getText(), "No video");
    EXPECT_FALSE(clearButton().isVisible());
}

TEST_F(FileLoaderFixture, RefusesADragWhoseFirstFileDoesNotMatch)
{
    // The second file would match the pattern, so a refusal shows that the first one decides.
    EXPECT_FALSE(loader.isInterestedInFileDrag({ text.getFile().getFullPathName(), first.getFile().getFullPathName() }));
    loader.setFileExtensionWildCard("");
    EXPECT_TRUE(loader.isInterestedInFileDrag({ text.getFile().getFullPathName() }));
}

TEST_F(FileLoaderFixture, DragOutlineFollowsEnterAndExit)
{
    juce::StringArray const files { first.getFile().getFullPathName() };
    loader.fileDragEnter(files, 1, 1);
    EXPECT_EQ(label().findColour(juce::Label::outlineColourId), juce::Colours::lightgrey);
    loader.fileDragExit(files);
    EXPECT_EQ(label().findColour(juce::Label::outlineColourId), juce::Colours::transparentBlack);
}

TEST_F(FileLoaderFixture, RightClickMenuOnlyWithText)
{
    FileLoader blank("*", "", false);
    blank.setSize(350, 25);
    auto& blankLabel = *dynamic_cast<juce::Label*>(blank.getChildComponent(0));
    juce::Point<float> const p { 5.0f, 5.0f };
    blank.mouseDown(gui_test::mouseAt(blankLabel, p, juce::ModifierKeys::rightButtonModifier, p, false));
    // The absence of a menu cannot be waited for, so the loop runs for a fixed time in which one
    // could have opened.
    gui_test::pump(100);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);

    loader.mouseDown(gui_test::mouseAt(label(), p, juce::ModifierKeys::rightButtonModifier, p, false));
    EXPECT_TRUE(gui_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    // A menu left open would still be the modal component when later tests look for a dialog or
    // for none.
    juce::PopupMenu::dismissAllActiveMenus();
    gui_test::pump(100);
}

TEST_F(FileLoaderFixture, LoadButtonAsksListenersThenOpensTheChooserAsynchronously)
{
    loadButton().triggerClick();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events, (std::vector<std::string> { "before" }));
    // The chooser is a window of its own; the click returned at once.
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
    // The "before" event can arrive ahead of the window, so the lookup is repeated until the modal
    // component is a file chooser.
    ASSERT_TRUE(gui_test::pumpUntil([&] {
        dialog = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->getName(), "Choose a new file");
    // Cancelling loads nothing.
    dialog->exitModalState(0);
    gui_test::pump(200);
    EXPECT_EQ(log.events, (std::vector<std::string> { "before" }));
    EXPECT_EQ(loader.getLoadedFile(), juce::File());
}

struct SaveLog : FileSaverButton::Listener {
    bool allow = false;
    int asked = 0;
    void onBeforeFileSave(FileSaverButton&, bool& proceed) override
    {
        ++asked;
        // The answer goes back through the reference, so the widget reads it after the callback
        // returns.
        proceed = allow;
    }
    void onFileSave(FileSaverButton&, juce::File) override {}
};

TEST(FileSaverButton, OpensTheDialogOnlyWhenAListenerAgrees)
{
    FileSaverButton saver("Save", "*.wav");
    saver.setSize(100, 25);
    saver.resized();
    auto& button = *dynamic_cast<juce::Button*>(saver.getChildComponent(0));
    SaveLog log;
    saver.addListener(&log);
    button.triggerClick();
    gui_test::pump(200);
    // The count shows that the click did reach the listener. Without it, the missing dialog below
    // could just mean that the click was never delivered.
    EXPECT_EQ(log.asked, 1);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);

    log.allow = true;
    button.triggerClick();
    ASSERT_TRUE(gui_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent()->getName(), "File to save");
    juce::Component::getCurrentlyModalComponent()->exitModalState(0);
    gui_test::pump(200);
}

} // namespace

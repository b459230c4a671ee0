/*
 * Checks when the crash dialog appears, what it shows and what its buttons do to the crash log.
 * The state shared by all steps is the log file under the test's HOME: a start of the shared
 * initialiser looks for it, and closing the dialog or sending successfully removes it. Some tests
 * go through that start, while those that need their own endpoint construct the dialog directly.
 * Clicks and sending finish later on the message loop, so the tests pump it until the outcome is
 * visible or a time limit passes.
 */
#include "crash_home_fixture.h"
#include "gui_test_support.h"
#include "support/HttpSink.h"

#include "framework/crash/CrashDialog.h"
#include "framework/crash/CrashHandler.h"
#include "framework/crash/SharedInitialiser.h"

namespace {

using namespace crash_test;

// The tests' sink speaks plain http on the loopback.
constexpr auto kLoopback = ZEV::AddressRule::httpsOrLoopbackHttp;


// Searches direct children only and skips hidden buttons, so null means that the user sees no such
// button, whether or not one exists.
juce::Button* buttonNamed(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            if (button->getButtonText() == text && button->isVisible())
                return button;
    return nullptr;
}

// Finds the button by its type, since it is told apart by class and not by a caption.
juce::Button* closeButtonOf(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<ZEV::CancelButton*>(child))
            return button;
    return nullptr;
}

// Each test gets its own HOME, with or without a crash log, and leaves no dialog.
class CrashDialogTest : public CrashHomeTest {};

// The inner braces release the shared pointer at once, so a later one in the same test counts as a
// fresh start. Pumping afterwards gives a dialog opened through a queued message the chance to
// appear.
TEST_F(CrashDialogTest, NoLogNoDialog)
{
    { juce::SharedResourcePointer<ZEV::SharedInitialiser> start; }
    gui_test::pump(50);
    EXPECT_TRUE(openDialogs().empty());
}

TEST_F(CrashDialogTest, LogBringsUpTheDialogWithViewOnlyWhenNoEndpointIsBuilt)
{
    writeLog();
    { juce::SharedResourcePointer<ZEV::SharedInitialiser> start; }
    // The initialiser has already been released here, so the dialog has to outlive it.
    auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    auto& dialog = *dialogs[0];
    EXPECT_TRUE(dialog.isOnDesktop());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isAlwaysOnTop());
    EXPECT_EQ(dialog.getWidth(), 350);
    EXPECT_EQ(dialog.getHeight(), 210);
    EXPECT_EQ(dialog.getTitle(), "Crash Found");
    EXPECT_EQ(dialog.getMessage(), ZEV::CrashDialog::kMessage);
    auto* view = buttonNamed(dialog, "View");
    ASSERT_NE(view, nullptr);
    // The button spans 55 to 165 of the 350 pixels; centred it would start at 120. It keeps its
    // left-hand place even when no Send button stands beside it.
    EXPECT_EQ(view->getBounds(), juce::Rectangle<int>(55, 105, 110, 30));
    EXPECT_FALSE(dialog.offersSending());
    EXPECT_EQ(buttonNamed(dialog, "Send"), nullptr);
}

TEST_F(CrashDialogTest, CloseDeletesTheLogAndNextStartShowsNoDialog)
{
    writeLog();
    { juce::SharedResourcePointer<ZEV::SharedInitialiser> start; }
    auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    // A SafePointer turns null when the component is deleted, which lets the test watch the dialog
    // delete itself; a raw pointer would dangle.
    juce::Component::SafePointer<ZEV::CrashDialog> dialog(dialogs[0]);
    closeButtonOf(*dialog)->triggerClick();
    EXPECT_TRUE(gui_test::pumpUntil([&] { return dialog == nullptr; }, 2000));
    EXPECT_FALSE(fileExists(logPathUnder(home)));
    { juce::SharedResourcePointer<ZEV::SharedInitialiser> start; }
    EXPECT_TRUE(openDialogs().empty());
}

TEST_F(CrashDialogTest, NoUsableHomeShowsNoDialog)
{
    writeLog();
    // The log was written while HOME was still usable, so the missing dialog comes from the HOME
    // value and not from a missing log.
    for (const char* value : { "", "relative/home" }) {
        ::setenv("HOME", value, 1);
        { juce::SharedResourcePointer<ZEV::SharedInitialiser> start; }
        EXPECT_TRUE(openDialogs().empty()) << "HOME='" << value << "'";
    }
    ::unsetenv("HOME");
    { juce::SharedResourcePointer<ZEV::SharedInitialiser> start; }
    EXPECT_TRUE(openDialogs().empty());
}

TEST_F(CrashDialogTest, SuccessfulSendDeletesTheLogAndTheOtherBundlesDialogCloses)
{
    writeLog();
    test_support::HttpSink sink(204, home + "/requests.jsonl");
    ZEV::CrashReportSettings settings;
    settings.baseUrl = sink.baseUrl();
    // The safe pointers do not own the dialogs: both have to delete themselves, though only the
    // first is clicked.
    juce::Component::SafePointer<ZEV::CrashDialog> sending(new ZEV::CrashDialog(settings, kLoopback));
    juce::Component::SafePointer<ZEV::CrashDialog> other(new ZEV::CrashDialog(settings, kLoopback));
    ASSERT_TRUE(sending->offersSending());
    buttonNamed(*sending, "Send")->triggerClick();
    EXPECT_TRUE(gui_test::pumpUntil([&] { return sending == nullptr && other == nullptr; }, 15000));
    EXPECT_FALSE(fileExists(logPathUnder(home)));
    // One request for two dialogs: the second closes without sending the same log again.
    EXPECT_EQ(sink.requests().size(), 1u);
}

TEST_F(CrashDialogTest, FailedSendKeepsTheLogAndTellsTheUser)
{
    writeLog();
    test_support::HttpSink sink(500, home + "/requests.jsonl");
    ZEV::CrashReportSettings settings;
    settings.baseUrl = sink.baseUrl();
    juce::Component::SafePointer<ZEV::CrashDialog> dialog(new ZEV::CrashDialog(settings, kLoopback));
    buttonNamed(*dialog, "Send")->triggerClick();
    // The null test comes first because the dialog could vanish while the loop is pumped.
    EXPECT_TRUE(gui_test::pumpUntil([&] { return dialog != nullptr && dialog->getMessage() == ZEV::CrashDialog::kSendFailed; }, 15000));
    ASSERT_NE(dialog.getComponent(), nullptr);
    EXPECT_FALSE(dialog->isSending());
    EXPECT_TRUE(fileExists(logPathUnder(home)));
    EXPECT_EQ(sink.requests().size(), 1u);
}

TEST_F(CrashDialogTest, DialogPicture)
{
    writeLog();
    ZEV::CrashReportSettings settings;
    settings.baseUrl = "https://reports.example.org";
    juce::Component::SafePointer<ZEV::CrashDialog> dialog(new ZEV::CrashDialog(settings));
    auto const image = gui_test::snapshot(*dialog);
    juce::File const out(juce::String(ZEV_BINARY_DIR) + "/gallery/crash_dialog.png");
    out.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so a picture from an earlier run would
    // otherwise stay in front of the new one.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    // The title and message are drawn in the light text colour.
    int light = 0;
    // Rows stop at 99, above the buttons that start at 105, so their captions cannot add to the
    // count.
    for (int y = 10; y < 100; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            light += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT(light, 200);
}

} // namespace

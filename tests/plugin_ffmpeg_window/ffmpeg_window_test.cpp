// What a user sees of the FFmpeg installer: nothing when it is installed
// (unless asked), the offer with "Cancel" and "Install", the progress
// window and its cancel button, and "Failed!" only for a failure that was
// not a cancel.
#include "plugin_ffmpeg_download/loopback_http_server.h"
#include "plugin_widgets/gui_test_support.h"

#include "framework/ffmpeg/FfmpegDownload.h"
#include "shell/UserFolders.h"

#include <unistd.h>

#include <cstdlib>

namespace {

using ffmpeg_test::LoopbackHttpServer;

std::vector<juce::AlertWindow*> visibleAlerts()
{
    std::vector<juce::AlertWindow*> alerts;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)); alert != nullptr && alert->isVisible())
            alerts.push_back(alert);
    return alerts;
}

juce::AlertWindow* alertTitled(juce::String const& title)
{
    for (auto* alert : visibleAlerts())
        if (alert->getName() == title)
            return alert;
    return nullptr;
}

juce::StringArray buttonTexts(juce::AlertWindow& alert)
{
    juce::StringArray texts;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            texts.add(button->getButtonText());
    return texts;
}

void click(juce::AlertWindow& alert, juce::String const& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == text)
            return button->triggerClick();
    ADD_FAILURE() << "no button " << text;
}

std::string slurp(juce::File const& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE(file.loadFileAsData(data)) << file.getFullPathName();
    return { static_cast<char const*>(data.getData()), data.getSize() };
}

class FfmpegWindows : public testing::Test {
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("ffmpeg-window-" + juce::String(::getpid()));
        ASSERT_TRUE(root.getChildFile("home").createDirectory().wasOk());
        ASSERT_EQ(::setenv("HOME", root.getChildFile("home").getFullPathName().toRawUTF8(), 1), 0);
        suite = juce::File(ZEV::applicationSupportFolder());
        std::string const command = "/usr/bin/python3 '" ZEV_SOURCE_DIR "/tests/plugin_ffmpeg_download/make_archives.py' '"
                                    + root.getChildFile("archives").getFullPathName().toStdString() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override
    {
        for (auto* alert : visibleAlerts())
            alert->exitModalState(0);
        gui_test::pump(50);
        (void)root.deleteRecursively(false);
    }

    juce::File executable() const { return ZEV::ffmpegExecutableIn(suite.getFullPathName().toStdString()); }

    juce::File root, suite;
};

TEST_F(FfmpegWindows, AnInstalledProgramShowsNothingUnlessAskedAndThenAllIsGood)
{
    ASSERT_TRUE(executable().create().wasOk());
    ZEV::FfmpegDownload::testAndDownloadFfmpeg(nullptr, false);
    gui_test::pump(200);
    EXPECT_TRUE(visibleAlerts().empty());

    ZEV::FfmpegDownload::testAndDownloadFfmpeg(nullptr, true);
    ASSERT_TRUE(gui_test::pumpUntil([] { return alertTitled("All is good!") != nullptr; }));
    click(*alertTitled("All is good!"), "OK");
    EXPECT_TRUE(gui_test::pumpUntil([] { return visibleAlerts().empty(); }));
}

TEST_F(FfmpegWindows, TheOfferDeclinedDoesNothingAcceptedWithoutSettingsFails)
{
    juce::Component parent;
    ZEV::FfmpegDownload::testAndDownloadFfmpeg(&parent, false);
    // No editor around: the program's name, or "plug-in".
    ASSERT_TRUE(gui_test::pumpUntil([] { return visibleAlerts().size() == 1; }));
    auto* offer = visibleAlerts().front();
    EXPECT_EQ(buttonTexts(*offer).joinIntoString(","), "Cancel,Install");
    EXPECT_EQ(offer->findColour(juce::AlertWindow::backgroundColourId), ZEV::kForegroundPanelColour);
    // The offer as a picture to look at.
    auto const file = juce::File(ZEV_BINARY_DIR).getChildFile("gallery/ffmpeg_offer.png");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    (void)file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(gui_test::snapshot(*offer), out));
    click(*offer, "Cancel");
    gui_test::pump(300);
    EXPECT_TRUE(visibleAlerts().empty());
    EXPECT_FALSE(suite.exists());

    // This build has no address or hash: the download is refused, and said so.
    ZEV::FfmpegDownload::testAndDownloadFfmpeg(&parent, false);
    ASSERT_TRUE(gui_test::pumpUntil([] { return visibleAlerts().size() == 1; }));
    click(*visibleAlerts().front(), "Install");
    ASSERT_TRUE(gui_test::pumpUntil([] { return alertTitled("Failed!") != nullptr; }, 5000));
    EXPECT_FALSE(suite.exists());
}

TEST_F(FfmpegWindows, InstallFromTheOfferThroughTheProgressWindow)
{
    LoopbackHttpServer server;
    server.serve("/ffmpeg.zip", { 200, slurp(root.getChildFile("archives/good.zip")), true, 0 });
    ZEV::FfmpegDownload download(suite.getFullPathName());
    download.setUrl(server.url("/ffmpeg.zip"));
    download.setSha256(root.getChildFile("archives/good.sha256").loadFileAsString().trim());
    download.setAddressRule(ZEV::AddressRule::httpsOrLoopbackHttp);
    std::optional<juce::Result> finished;
    download.onFinished = [&](juce::Result r) { finished = r; };
    download.showAlertWindow("Pannora", "Install?", "Cancel", "Install", true);
    ASSERT_TRUE(gui_test::pumpUntil([] { return alertTitled("Pannora") != nullptr; }));
    click(*alertTitled("Pannora"), "Install");
    ASSERT_TRUE(gui_test::pumpUntil([&] { return finished.has_value(); }, 10000));
    EXPECT_TRUE(finished->wasOk()) << finished->getErrorMessage();
    EXPECT_TRUE(download.result().wasOk());
    EXPECT_TRUE(executable().existsAsFile());
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(FfmpegWindows, TheProgressWindowsCancelLeavesNothingBehind)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Answer slow;
    slow.body = std::string(256 * 1024, 'x');
    slow.pieceDelayMs = 20;
    server.serve("/slow.zip", slow);
    ZEV::FfmpegDownload download(suite.getFullPathName());
    download.setUrl(server.url("/slow.zip"));
    download.setSha256(root.getChildFile("archives/good.sha256").loadFileAsString().trim());
    download.setAddressRule(ZEV::AddressRule::httpsOrLoopbackHttp);
    std::optional<juce::Result> finished;
    download.onFinished = [&](juce::Result r) { finished = r; };
    download.showAlertWindow("Pannora", "Install?", "Cancel", "Install", true);
    ASSERT_TRUE(gui_test::pumpUntil([] { return alertTitled("Pannora") != nullptr; }));
    click(*alertTitled("Pannora"), "Install");
    ASSERT_TRUE(gui_test::pumpUntil([&] { return download.getAlertWindow()->isVisible() && server.requests() == 1; }));
    gui_test::pump(200);
    click(*download.getAlertWindow(), "Cancel");
    ASSERT_TRUE(gui_test::pumpUntil([&] { return finished.has_value(); }, 5000));
    EXPECT_EQ(finished->getErrorMessage(), juce::String(ZEV::kErrorUserCancelled));
    juce::StringArray left;
    for (auto const& f : suite.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        left.add(f.getRelativePathFrom(suite));
    EXPECT_TRUE(left.isEmpty()) << left.joinIntoString(", ");
}

} // namespace

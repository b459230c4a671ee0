// Every editor of the suite, made as a host makes it, does the bundle's
// start-up work: the crash handler is installed, a crash log left by an
// earlier run brings up "Crash Found", and a report sent from then on names
// the editor's plug-in and its version. The web editors run without a
// display (their own CTest run): JUCE forks WebKit from this process without
// exec, and with a display the fork can hang on a lock that another thread
// of the test program held.
#include "crash_home_fixture.h"
#include "gui_test_support.h"
#include "support/HttpSink.h"

#include "control/ControlPluginEditor.h"
#include "control/PluginProcessor.h"
#include "converter/PluginProcessor.h"
#include "converter/ZEVConverterEditor.h"
#include "mix-loudness/PluginProcessor.h"
#include "spatialiser/breakout/BreakoutWindow.h"
#include "spatialiser/video/MediaLocations.h"
#include "spatialiser/processor/PluginProcessor.h"
#include "stereo-loudness/PluginProcessor.h"

#include "framework/crash/CrashDialog.h"
#include "framework/crash/CrashHandler.h"

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

// Pannora's renderer finds no media-server library and no VR player, whatever
// is installed (spatialiser/video/MediaLocations.cpp is then not linked).
namespace ZEV {
std::string mediaServerFolder() { return "/nonexistent"; }
std::string vrPlayerRoot() { return "/nonexistent"; }
} // namespace ZEV

namespace {

using namespace crash_test;

// The processors an editor needs, and the editor; the editor goes first.
struct Opened {
    std::vector<std::unique_ptr<juce::AudioProcessor>> processors;
    std::unique_ptr<juce::Component> editor;

    juce::AudioProcessor& add(juce::AudioProcessor* processor)
    {
        processors.emplace_back(processor);
        return *processor;
    }
    void openEditorOf(juce::AudioProcessor& processor) { editor.reset(processor.createEditor()); }
};

struct EditorCase {
    const char* editor;
    const char* plugin;
    std::function<void(Opened&)> open;
};

std::vector<EditorCase> webEditorCases()
{
    using namespace ZEV::Audio;
    return {
        { "Helmix", "Helmix", [](Opened& o) { o.openEditorOf(o.add(ControlPlugin::create())); } },
        { "Formshift", "Formshift", [](Opened& o) { o.openEditorOf(o.add(new ZEVConverter())); } },
    };
}

std::vector<EditorCase> editorCases()
{
    using namespace ZEV::Audio;
    return {
        { "Pannora", "Pannora", [](Opened& o) { o.openEditorOf(o.add(new ZEVSpatialiser())); } },
        { "Helmix native", "Helmix",
          [](Opened& o) {
              auto* helmix = dynamic_cast<ControlPlugin*>(&o.add(ControlPlugin::create()));
              ASSERT_NE(helmix, nullptr);
              o.editor = std::make_unique<ZEV::UI::ControlPluginEditor>(*helmix);
          } },
        { "Helmix placeholder", "Helmix",
          [](Opened& o) {
              o.add(ControlPlugin::create());
              o.openEditorOf(o.add(ControlPlugin::create()));
          } },
        { "Formshift native", "Formshift",
          [](Opened& o) {
              auto& formshift = static_cast<ZEVConverter&>(o.add(new ZEVConverter()));
              o.editor = std::make_unique<ZEV::UI::ZEVConverterEditor>(formshift);
          } },
        { "Mixlume", "Mixlume", [](Opened& o) { o.openEditorOf(o.add(new MixLoudness())); } },
        { "Duolume", "Duolume", [](Opened& o) { o.openEditorOf(o.add(StereoLoudness::create())); } },
        { "Duolume placeholder", "Duolume",
          [](Opened& o) {
              o.add(StereoLoudness::create());
              o.openEditorOf(o.add(StereoLoudness::create()));
          } },
        { "Breakout window", "Pannora",
          [](Opened& o) { o.editor = std::make_unique<ZEV::BreakoutWindow>([](ZEV::BreakoutWindow*) {}); } },
    };
}


juce::Button* sendButtonOf(juce::Component& dialog)
{
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            if (button->getButtonText() == "Send" && button->isVisible())
                return button;
    return nullptr;
}

struct sigaction currentSegvAction()
{
    struct sigaction action {};
    ::sigaction(SIGSEGV, nullptr, &action);
    return action;
}

bool installedSince(const struct sigaction& before)
{
    auto const after = currentSegvAction();
    return (after.sa_flags & SA_SIGINFO) != 0 && after.sa_sigaction != before.sa_sigaction;
}

bool hasDisplay() { return !juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

class EditorStartUpTest : public CrashHomeTest {};

TEST_F(EditorStartUpTest, EveryEditorInstallsTheHandlerShowsTheCrashAndNamesItsPlugin)
{
    if (!hasDisplay())
        GTEST_SKIP() << "runs on a display";
    test_support::HttpSink sink(204, home + "/requests.jsonl");
    ASSERT_NE(sink.getPort(), 0) << "the HTTP sink did not start";
    ZEV::CrashReportSettings settings;
    settings.baseUrl = sink.baseUrl();

    for (auto const& c : editorCases()) {
        SCOPED_TRACE(c.editor);
        // As in a fresh process: no handler, no plug-in named yet.
        ZEV::uninstallCrashHandler();
        ZEV::setCrashReportModule({});
        auto const before = currentSegvAction();
        writeLog();

        {
            Opened opened;
            c.open(opened);
            ASSERT_NE(opened.editor, nullptr);

            EXPECT_TRUE(installedSince(before)) << "no crash handler installed for SIGSEGV";
            EXPECT_EQ(openDialogs().size(), 1u) << "no \"Crash Found\" for the earlier run's log";

            size_t const sent = sink.requests().size();
            juce::Component::SafePointer<ZEV::CrashDialog> sending(
                new ZEV::CrashDialog(settings, ZEV::AddressRule::httpsOrLoopbackHttp));
            auto* send = sendButtonOf(*sending);
            ASSERT_NE(send, nullptr);
            send->triggerClick();
            EXPECT_TRUE(gui_test::pumpUntil([&] { return sending == nullptr; }, 15000))
                << "the report was not taken within 15 s";
            auto const requests = sink.requests();
            ASSERT_EQ(requests.size(), sent + 1);
            auto const record = juce::JSON::parse(juce::String(requests.back()));
            auto const message = record["message"];
            EXPECT_EQ(message["data"][0]["module"].toString(), juce::String(c.plugin));
            EXPECT_EQ(message["app_ver"].toString(), ZEV_PROJECT_VERSION);
            EXPECT_EQ(message["data"][0]["extra"]["version"].toString(), ZEV_PROJECT_VERSION);

            for (auto* dialog : openDialogs())
                delete dialog;
        }
        gui_test::pump(20);
    }
}

// Without a display nothing is shown and no report can be sent from a
// dialog: the handler and the name the next report carries are checked.
TEST_F(EditorStartUpTest, WebEditorsWithoutDisplayInstallTheHandlerAndNameTheirPlugin)
{
    if (hasDisplay())
        GTEST_SKIP() << "runs without a display (its own CTest run)";
    for (auto const& c : webEditorCases()) {
        SCOPED_TRACE(c.editor);
        ZEV::uninstallCrashHandler();
        ZEV::setCrashReportModule({});
        auto const before = currentSegvAction();
        {
            Opened opened;
            c.open(opened);
            ASSERT_NE(opened.editor, nullptr);
            EXPECT_TRUE(installedSince(before)) << "no crash handler installed for SIGSEGV";
            EXPECT_EQ(ZEV::getCrashReportModule().name, juce::String(c.plugin));
            EXPECT_EQ(ZEV::getCrashReportModule().version, ZEV_PROJECT_VERSION);
        }
        gui_test::pump(20);
    }
}

} // namespace

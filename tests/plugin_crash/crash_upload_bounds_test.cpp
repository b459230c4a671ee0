// The crash upload against a service that stalls or is slow: it keeps its
// deadline, stops on cancel, and the "Crash Found" dialog closes at once
// while an upload runs, leaving the upload to end on its own.
#include "crash_test_support.h"
#include "gui_test_support.h"
#include "plugin_ffmpeg_download/loopback_http_server.h"
#include "support/HttpSink.h"
#include "support/WaitFor.h"

#include "framework/crash/BackgroundUploads.h"
#include "framework/crash/CrashDialog.h"
#include "framework/crash/CrashReport.h"

#include <csignal>
#include <memory>
#include <thread>

namespace {

using namespace crash_test;
using ffmpeg_test::LoopbackHttpServer;
using Stall = LoopbackHttpServer::Answer::Stall;

// The test server speaks plain http on the loopback, which the release rule refuses, so uploads
// that are meant to reach it have to pass this rule.
constexpr auto kLoopbackRule = ZEV::AddressRule::httpsOrLoopbackHttp;

// Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10 it
// gives 16.
juce::uint32 since(juce::uint32 start) { return juce::Time::getMillisecondCounter() - start; }

struct Misbehaviour {
    char const* what;
    LoopbackHttpServer::Answer answer;
};
// The order matters: later tests take entry 0 for the stalled service and entry 1 for the slow
// one, so new entries belong at the end.
Misbehaviour const kStalledOrSlow[] = {
    { "no answer at all", { 200, "", true, 0, false, Stall::beforeHead } },
    { "an endless answer in slow pieces", { 200, std::string(1024, 'x'), false, 200, true } },
};

// Each test gets a new fixture and with it a new server, so the request and drop counts start
// afresh and a test may compare them with exact numbers.
class CrashUploadBounds : public ::testing::Test {
protected:
    // These clients hang up on purpose while the server may still be writing. A write to a closed
    // socket raises SIGPIPE, which would end the test program; ignored, it just makes the write
    // fail. The setting holds for the whole process.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        char const* old = std::getenv("HOME");
        // Copied before setenv below, because the pointer from getenv may no longer be valid once
        // HOME changes.
        oldHome = old != nullptr ? old : "";
        home = makeTempHome();
        ::setenv("HOME", home.c_str(), 1);
        ::mkdir((home + "/Library").c_str(), 0755);
        ::mkdir((home + "/Library/Orvane Ambiora").c_str(), 0755);
        // writeFile creates no folders and reports no failure, so both mkdir calls have to come
        // first or there would be no log for the dialog.
        writeFile(logPathUnder(home), "0: /opt/x.so(_ZN3ZEV6Source6updateEv+0x1a) [0x7f00aa12]\n");
        // Only the base: the upload adds /logging_client_events itself, which is the path the
        // tests serve.
        settings.baseUrl = server.url("");
    }
    void TearDown() override { ::setenv("HOME", oldHome.c_str(), 1); }

    LoopbackHttpServer server;
    ZEV::CrashReportSettings settings;
    std::string home, oldHome;
};

TEST_F(CrashUploadBounds, TheUploadKeepsItsDeadlineAndStopsOnCancel)
{
    int const deadlineMs = 1500;
    for (auto const& m : kStalledOrSlow) {
        server.serve("/logging_client_events", m.answer);
        std::atomic<bool> cancel { false };
        auto started = juce::Time::getMillisecondCounter();
        // The slow answer has status 200, but an answer that isn't complete by the deadline must
        // still count as no success.
        EXPECT_EQ(ZEV::postCrashReport(settings, "{}", deadlineMs, cancel, kLoopbackRule), 0) << m.what;
        auto const took = since(started);
        // A refused connection also returns 0, but at once. The lower limit shows that the upload
        // really waited; together the limits allow 1500 to 2499 ms.
        EXPECT_GE(took, static_cast<juce::uint32>(deadlineMs)) << m.what;
        EXPECT_LT(took, static_cast<juce::uint32>(deadlineMs) + 1000u) << m.what;

        // The server's counts run on across both uploads and both entries, so what follows looks
        // for growth from here, not for fixed numbers.
        int const dropped = server.droppedByClient();
        int const requests = server.requests();
        std::atomic<juce::uint32> cancelledAt { 0 };
        std::thread user([&] {
            // Cancelling waits for the request to arrive, so that it hits an upload in progress
            // and not one that has yet to connect.
            ASSERT_TRUE(ZEVTest::waitFor([&] { return server.requests() > requests; }, 3000)) << "no request came";
            // Stored before the flag is set: the upload may return as soon as it sees cancel, and
            // the main thread then reads this time.
            cancelledAt = juce::Time::getMillisecondCounter();
            cancel = true;
        });
        // With a deadline of 60 s, a return within a second can only come from the cancel.
        EXPECT_EQ(ZEV::postCrashReport(settings, "{}", 60000, cancel, kLoopbackRule), 0) << m.what;
        auto const returnedAfter = since(cancelledAt);
        user.join();
        EXPECT_LT(returnedAfter, 1000u) << m.what;
        EXPECT_TRUE(ZEVTest::waitFor([&] { return server.droppedByClient() > dropped; }, 1000))
            << m.what << ": the connection was still open a second after cancel";
    }
}

TEST_F(CrashUploadBounds, ClosingTheDialogWhileSendingNeverBlocksTheMessageThread)
{
    server.serve("/logging_client_events", kStalledOrSlow[0].answer);
    // The dialog deletes itself on closing. The SafePointer turns null at that moment, which is
    // how the loop below notices the end.
    juce::Component::SafePointer<ZEV::CrashDialog> dialog(new ZEV::CrashDialog(settings, kLoopbackRule));
    ASSERT_TRUE(dialog->offersSending());
    for (auto* child : dialog->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == "Send")
            button->triggerClick();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return server.requests() == 1; }, 3000)) << "the upload never started";
    ASSERT_TRUE(dialog->isSending());

    auto const closing = juce::Time::getMillisecondCounter();
    juce::uint32 longestStep = 0;
    for (auto* child : dialog->getChildren())
        if (auto* close = dynamic_cast<ZEV::CancelButton*>(child))
            close->triggerClick();
    // Messages are dispatched one at a time so that each can be timed: a single handler that
    // waited for the upload would show in longestStep. The 3 s limit ends the loop if the dialog
    // never closes.
    while (dialog != nullptr && since(closing) < 3000) {
        auto const step = juce::Time::getMillisecondCounter();
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
        longestStep = std::max(longestStep, since(step));
    }
    EXPECT_EQ(dialog.getComponent(), nullptr);
    EXPECT_LT(since(closing), 100u) << "closing the dialog took this long";
    EXPECT_LT(longestStep, 100u) << "the message thread was blocked this long";
    // The upload ends on its own, and its late answer finds no dialog.
    EXPECT_TRUE(ZEVTest::waitFor([&] { return server.droppedByClient() == 1; }, 1000))
        << "the upload still held its connection a second after the dialog closed";
    gui_test::pump(200); // shows that nothing arrives for the gone dialog (sanitizer builds would catch it)
}

// When the bundle unloads, its set of uploads ends: every upload still
// running is cancelled and has ended before the set's end returns (its code
// goes with the bundle), within a second even against a stalled service.
TEST_F(CrashUploadBounds, EndingTheUploadsCancelsAndWaitsForThem)
{
    server.serve("/logging_client_events", kStalledOrSlow[0].answer);
    auto uploads = std::make_unique<ZEV::BackgroundUploads>();
    std::atomic<int> ended { 0 };
    // Starts at -1 so that the final 0 proves an upload stored its result.
    std::atomic<int> status { -1 };
    auto const starting = juce::Time::getMillisecondCounter();
    for (int i = 0; i < 2; ++i) {
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        // The flag is captured by value and so lives as long as the upload needs it. The rest is
        // captured by reference, which holds because the reset below waits for the uploads before
        // these locals go.
        uploads->start(cancel, [&, cancel] {
            status = ZEV::postCrashReport(settings, "{}", 60000, *cancel, kLoopbackRule);
            ++ended;
        });
    }
    EXPECT_LT(since(starting), 100u) << "starting the uploads waited";
    // One arrival is enough; the other upload may be at any stage by then and has to end as well.
    ASSERT_TRUE(ZEVTest::waitFor([&] { return server.requests() >= 1; }, 3000)) << "no upload reached the service";
    auto const ending = juce::Time::getMillisecondCounter();
    uploads.reset();
    EXPECT_LT(since(ending), 1000u) << "ending the uploads took this long";
    // Read straight after the reset, without polling: both uploads must already have finished.
    EXPECT_EQ(ended.load(), 2) << "an upload ran on after its set had ended";
    EXPECT_EQ(status.load(), 0);
}

TEST_F(CrashUploadBounds, ASlowServiceFailsTheSendWithinFiveSeconds)
{
    server.serve("/logging_client_events", kStalledOrSlow[1].answer);
    juce::Component::SafePointer<ZEV::CrashDialog> dialog(new ZEV::CrashDialog(settings, kLoopbackRule));
    auto const started = juce::Time::getMillisecondCounter();
    for (auto* child : dialog->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == "Send")
            button->triggerClick();
    // The test passes no deadline, so the dialog's own one is measured. Waiting up to 8 s, longer
    // than the 6 s allowed, lets a late failure be seen as late.
    EXPECT_TRUE(gui_test::pumpUntil(
        [&] { return dialog != nullptr && dialog->getMessage() == ZEV::CrashDialog::kSendFailed; }, 8000));
    EXPECT_LT(since(started), 5000u + 1000u);
    // A failed send must leave the log in place.
    EXPECT_TRUE(fileExists(logPathUnder(home)));
    delete dialog.getComponent();
}

TEST_F(CrashUploadBounds, TheReleaseRuleRefusesPlainHttpToTheLoopback)
{
    // The sink would answer 200, so a result of 0 can only come from the rule, and its empty
    // request list shows that nothing was sent.
    test_support::HttpSink sink(200, home + "/requests.jsonl");
    settings.baseUrl = sink.baseUrl();
    std::atomic<bool> cancel { false };
    // Called without a rule, as is the dialog below: the default has to be as strict as httpsOnly.
    EXPECT_EQ(ZEV::postCrashReport(settings, "{}", 1000, cancel), 0);
    EXPECT_EQ(ZEV::postCrashReport(settings, "{}", 1000, cancel, ZEV::AddressRule::httpsOnly), 0);
    juce::Component::SafePointer<ZEV::CrashDialog> dialog(new ZEV::CrashDialog(settings));
    EXPECT_FALSE(dialog->offersSending());
    delete dialog.getComponent();
    EXPECT_TRUE(sink.requests().empty());
}

} // namespace

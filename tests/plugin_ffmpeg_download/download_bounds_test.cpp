// The download's bounds against a loopback server that misbehaves: an
// endless or oversized body stops at the archive maximum, a stalled or slow
// server at the stall time or the whole-transfer deadline, and cancel is
// seen at once also while the server sends nothing.
#include "loopback_http_server.h"

#include "framework/ffmpeg/FfmpegDownload.h"
#include "framework/ffmpeg/FfmpegInstaller.h"
#include "framework/ffmpeg/FfmpegSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

using ffmpeg_test::LoopbackHttpServer;
using Stall = LoopbackHttpServer::Answer::Stall;

// Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10 it
// gives 32.
juce::uint32 since(juce::uint32 start) { return juce::Time::getMillisecondCounter() - start; }

// Gives each test its own server, work folder and source settings. A test changes the fields of
// source and then calls install(), which builds a new installer from them, so one test can run
// several cases with different bounds.
class DownloadBounds : public testing::Test {
protected:
    // These tests make the client drop its connection while the server may still be writing. A
    // write to such a socket raises SIGPIPE, which by default would end the whole test process.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("download-bounds-" + juce::String(::getpid()), "", false);
        ASSERT_TRUE(folder.createDirectory().wasOk());
        source.url = server.url("/ffmpeg.zip");
        source.sha256 = juce::String::repeatedString("0", 64);
        source.rule = ZEV::AddressRule::httpsOrLoopbackHttp;
    }
    void TearDown() override { (void)folder.deleteRecursively(false); }

    juce::Result install(std::function<bool()> const& shouldStop = [] { return false; })
    {
        ZEV::FfmpegInstaller installer(folder.getFullPathName().toStdString(), source);
        // Disk use is sampled at each progress report, so largestWork is the largest size seen at
        // a report, not a continuous measurement.
        return installer.install(shouldStop, [this](double) { largestWork = std::max(largestWork, workSize()); });
    }

    // What the installer's work folders hold on disk now.
    juce::int64 workSize() const
    {
        // Only files are counted: an empty folder left behind would still give 0.
        juce::int64 bytes = 0;
        for (auto const& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
            bytes += entry.getFileSize();
        return bytes;
    }

    LoopbackHttpServer server;
    juce::File folder;
    ZEV::FfmpegSource source;
    juce::int64 largestWork = 0;
};

TEST_F(DownloadBounds, AnEndlessOrOversizedBodyStopsAtTheMaximum)
{
    // 524288 bytes, eight of the 64 KiB chunks below; an endless body passes it with the ninth.
    // The other case is a single byte too long.
    source.maxArchiveBytes = 512 * 1024;
    struct Case {
        char const* what;
        LoopbackHttpServer::Answer answer;
    };
    std::string const chunk(64 * 1024, 'x');
    Case const cases[] = {
        { "endless, no length", { 200, chunk, false, 0, true } },
        { "a length over the maximum", { 200, std::string(source.maxArchiveBytes + 1, 'x'), true, 0 } },
    };
    for (auto const& c : cases) {
        // largestWork is a running maximum, so the case before must not show through.
        largestWork = 0;
        server.serve("/ffmpeg.zip", c.answer);
        auto const started = juce::Time::getMillisecondCounter();
        auto const result = install();
        EXPECT_EQ(result.getErrorMessage(), juce::String(ZEV::kErrorArchiveTooLarge)) << c.what;
        EXPECT_LE(largestWork, source.maxArchiveBytes) << c.what;
        EXPECT_EQ(workSize(), 0) << c.what;
        EXPECT_LT(since(started), 5000u) << c.what;
    }
    // The message names 256 MB although this test's maximum is 512 KiB: failureText gets only the
    // result, not the source's setting.
    EXPECT_TRUE(ZEV::FfmpegDownload::failureText(juce::Result::fail(ZEV::kErrorArchiveTooLarge)).contains("256 MB"));
}

// The server's misbehaviours, each answered by a stop, the stall time or the deadline.
struct Misbehaviour {
    char const* what;
    LoopbackHttpServer::Answer answer;
};
// AStalledServerMeetsTheStallTimeAndASlowOneTheDeadline picks these by index, so their order
// matters.
Misbehaviour const kStalledOrSlow[] = {
    { "no answer at all", { 200, "", true, 0, false, Stall::beforeHead } },
    { "a head and then nothing", { 200, "", false, 0, false, Stall::afterHead } },
    { "an endless body in slow pieces", { 200, std::string(1024, 'x'), false, 50, true } },
};

TEST_F(DownloadBounds, CancelIsSeenWithinASecondWhateverTheServerDoes)
{
    for (auto const& m : kStalledOrSlow) {
        server.serve("/ffmpeg.zip", m.answer);
        // The server lives through all the cases and its counters run on, so each case compares
        // with the values at its start.
        int const dropped = server.droppedByClient();
        int const requests = server.requests();
        std::atomic<bool> stop { false };
        std::atomic<juce::uint32> stoppedAt { 0 };
        std::thread user([&] {
            // The user presses cancel once the server holds the request.
            ASSERT_TRUE(ZEVTest::waitFor([&] { return server.requests() > requests; }, 3000)) << "no request came";
            // Gives the client time to settle into waiting for the server before the cancel comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Stored before the flag: once install() has seen stop, the time is there for the main
            // thread to read.
            stoppedAt = juce::Time::getMillisecondCounter();
            stop = true;
        });
        auto const result = install([&] { return stop.load(); });
        // Taken before the join, so that the time the thread needs to end is not counted.
        auto const returnedAfter = since(stoppedAt);
        user.join();
        EXPECT_EQ(result.getErrorMessage(), juce::String(ZEV::kErrorUserCancelled)) << m.what;
        EXPECT_LT(returnedAfter, 1000u) << m.what;
        // The server notices the closed connection in its own time, hence a wait and not a direct
        // comparison.
        EXPECT_TRUE(ZEVTest::waitFor([&] { return server.droppedByClient() == dropped + 1; }, 1000))
            << m.what << ": the server still holds the connection";
        EXPECT_EQ(workSize(), 0) << m.what;
    }
}

TEST_F(DownloadBounds, AStalledServerMeetsTheStallTimeAndASlowOneTheDeadline)
{
    struct Case {
        Misbehaviour const& server;
        int deadlineMs, stallMs;
    };
    // In each row one limit is far below the other, so it is clear which one ended the transfer.
    // The slow body keeps sending pieces, so the 5000 ms stall time is not reached and the 800 ms
    // deadline stops it.
    Case const cases[] = {
        { kStalledOrSlow[0], 60000, 400 },
        { kStalledOrSlow[1], 60000, 400 },
        { kStalledOrSlow[2], 800, 5000 },
    };
    for (auto const& c : cases) {
        server.serve("/ffmpeg.zip", c.server.answer);
        source.deadlineMs = c.deadlineMs;
        source.stallMs = c.stallMs;
        auto const started = juce::Time::getMillisecondCounter();
        auto const result = install();
        auto const took = since(started);
        EXPECT_EQ(result.getErrorMessage(), juce::String(ZEV::kErrorTimedOut)) << c.server.what;
        // The smaller limit is the one expected to act: 400, 400 and 800 ms. The third case must
        // therefore take at least 800 ms and less than 1800 ms.
        auto const bound = static_cast<juce::uint32>(std::min(c.deadlineMs, c.stallMs));
        EXPECT_GE(took, bound) << c.server.what;
        EXPECT_LT(took, bound + 1000u) << c.server.what;
        EXPECT_EQ(workSize(), 0) << c.server.what;
    }
}

} // namespace

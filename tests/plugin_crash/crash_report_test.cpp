/*
 * Checks the crash-report path piece by piece and then as a whole: raw backtrace text is
 * demangled, then stripped of its addresses, put into JSON with the caller's identity fields, and
 * posted. One test takes its log from a real crash in a forked child, so the text that the handler
 * writes is tested against the same expectations as the hand-made lines. The upload tests post to
 * a local HTTP sink that records each request and answers with a chosen status. Tests that touch
 * the disk take their own temporary home, so they share no files.
 */
#include "crash_test_support.h"
#include "support/HttpSink.h"

#include "framework/crash/CrashHandler.h"
#include "framework/crash/CrashReport.h"
#include "framework/base/HostDetection.h"

#include <csignal>

namespace crash_test {
// External linkage in crash_test gives the mangled name the prefix _ZN10crash_test, which the
// report test expects to find demangled. Inside the unnamed namespace below, the readable name
// would be a different one.
void crashInNamedFunction(int signal);
}

namespace {

using namespace crash_test;

juce::var parse(const juce::String& json) { return juce::JSON::parse(json); }

TEST(CrashReport, StackTextTable)
{
    // One row runs through both text steps: log is demangled and compared with stacktrace, and
    // that result, not the raw log, is normalised and compared with normalised.
    struct Case {
        const char* log;
        const char* stacktrace;
        // Without the load address, which can differ from run to run, but with the offset into the
        // function. In the first row " [0x7f00aa12]" goes and "+0x1a" stays.
        const char* normalised;
    };
    Case const cases[] = {
        // A Linux backtrace line: the symbol before the offset is demangled.
        { "3: /opt/x.so(_ZN3ZEV6Source6updateEv+0x1a) [0x7f00aa12]",
          "3: /opt/x.so(ZEV::Source::update()+0x1a) [0x7f00aa12]", "3: /opt/x.so(ZEV::Source::update()+0x1a)" },
        // A plain symbol beginning with an underscore stays.
        { "1: /lib/libc.so.6(__libc_start_main+0x8a) [0xdead]", "1: /lib/libc.so.6(__libc_start_main+0x8a) [0xdead]",
          "1: /lib/libc.so.6(__libc_start_main+0x8a)" },
        // A path with underscores and no symbol stays.
        { "2: /usr/lib/x86_64-linux-gnu/libc.so.6(+0x3c050) [0x7f12]",
          "2: /usr/lib/x86_64-linux-gnu/libc.so.6(+0x3c050) [0x7f12]", "2: /usr/lib/x86_64-linux-gnu/libc.so.6(+0x3c050)" },
        // As backtrace_symbols_fd writes it, the address right after the frame.
        { "0: ./test(_ZN3ZEV4Test3runEi+0x11)[0x5621]", "0: ./test(ZEV::Test::run(int)+0x11)[0x5621]",
          "0: ./test(ZEV::Test::run(int)+0x11)" },
        // Another platform's format: blank-separated address and symbol.
        { "4 Pannora 0x000000010a2b _ZN3ZEV4Test3runEi + 42", "4 Pannora 0x000000010a2b ZEV::Test::run(int) + 42",
          "4 Pannora ZEV::Test::run(int) + 42" },
    };
    for (auto const& c : cases) {
        juce::String const demangled = ZEV::demangleStackText(c.log);
        EXPECT_EQ(demangled.toStdString(), c.stacktrace);
        EXPECT_EQ(ZEV::normaliseStackText(demangled).toStdString(), c.normalised);
    }
}

TEST(CrashReport, ManyLongSymbolsAreDemangledToTheEnd)
{
    juce::String log, expected;
    for (int i = 0; i < 400; ++i) {
        juce::String const name = "VeryLongNamespaceName" + juce::String(i);
        // A mangled name carries its own length, so the number must be exact. For i = 7 the name
        // has 22 characters and gives _ZN22VeryLongNamespaceName78functionEv: 22 characters are
        // read as the name, so the 7 belongs to it and the 8 is the length of "function".
        log << i << ": /opt/p.so(_ZN" << name.length() << name << "8functionEv+0x10) [0x1]\n";
        expected << i << ": /opt/p.so(" << name << "::function()+0x10) [0x1]\n";
    }
    // The log is about 27,000 characters with 400 different symbols, so a limit on text length or
    // on the number of symbols would show up here as a difference.
    EXPECT_EQ(ZEV::demangleStackText(log), expected);
}

TEST(CrashReport, HomeFolderBecomesTilde)
{
    // The home folder is given with a trailing slash, yet the slash after the tilde must remain,
    // and the replacement has to happen on every line, not just the first.
    EXPECT_EQ(ZEV::hideHomeFolder("0: /home/ann/lib.so(+0x1)\n1: /home/ann/x", "/home/ann/"),
              "0: ~/lib.so(+0x1)\n1: ~/x");
    // A home of "/" would match the start of any absolute path, so it must change nothing.
    EXPECT_EQ(ZEV::hideHomeFolder("0: /lib.so", "/"), "0: /lib.so");
    EXPECT_EQ(ZEV::hideHomeFolder("0: /lib.so", ""), "0: /lib.so");
}

TEST(CrashReport, DeviceIdentifierIsRandomPerInstallAndKept)
{
    // Two homes stand for two installs: the identifier has to differ between them but stay the
    // same within one.
    std::string const a = makeTempHome(), b = makeTempHome();
    juce::String const first = ZEV::deviceIdentifier(a);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_LE(first.length(), 25);
    // containsOnly is also true for an empty string, so the isEmpty check above is needed for this
    // one to mean anything.
    EXPECT_TRUE(first.containsOnly("0123456789abcdef"));
    EXPECT_EQ(ZEV::deviceIdentifier(a), first);
    EXPECT_NE(ZEV::deviceIdentifier(b), first);
    // A home that is empty or not absolute gives no identifier at all, rather than one tied to the
    // current folder.
    EXPECT_TRUE(ZEV::deviceIdentifier("").isEmpty());
    EXPECT_TRUE(ZEV::deviceIdentifier("relative").isEmpty());
}

TEST(CrashReport, ReportFromARealCrashLogCarriesDemangledNames)
{
    std::string const home = makeTempHome();
    // The crash has to kill a child, not the test program. The changed HOME and the installed
    // handler stay in the child too; only the log file comes back.
    inChild([&] {
        ::setenv("HOME", home.c_str(), 1);
        // If the handler can't be installed, the child ends normally without crashing, and the
        // missing log then stops the test at the ASSERT below.
        if (ZEV::installCrashHandler())
            crashInNamedFunction(SIGSEGV);
    });
    std::string const log = readFile(logPathUnder(home));
    ASSERT_FALSE(log.empty());

    ZEV::CrashReportEvent event;
    event.module = { "Pannora", "3.3.3" };
    event.gitHash = "0123456789ab";
    // This and timeMs are beyond the 32-bit range (2147483647 at most), so a value that passed
    // through an int on its way into the JSON would come out changed.
    event.appId = 1234567890123LL;
    event.timeMs = 1700000000123LL;
    event.sessionId = juce::Uuid().toDashedString();
    event.deviceId = "abc";
    event.daw = ZEV::hostDescription();
    // The raw log goes in as it is; crashReportJson itself has to produce both the demangled and
    // the normalised text.
    event.logText = log;
    juce::var const report = parse(ZEV::crashReportJson(event));
    auto const extra = report["data"][0]["extra"];
    juce::String const stack = extra["stacktrace"];
    EXPECT_TRUE(stack.contains("crash_test::crashInNamedFunction(int)")) << stack;
    // No function of this namespace may stay mangled in any frame, not only the one that crashed.
    EXPECT_FALSE(stack.contains("_ZN10crash_test"));
    juce::String const normalised = extra["stacktrace_normalized"];
    EXPECT_TRUE(normalised.contains("crash_test::crashInNamedFunction(int)"));
    EXPECT_FALSE(normalised.contains("[0x"));
    EXPECT_EQ(extra["daw"].toString(), "Unknown"); // the test program is no known host
    EXPECT_EQ((juce::int64)report["app_id"], 1234567890123LL);
    EXPECT_EQ((juce::int64)report["time"], 1700000000123LL);
    EXPECT_EQ((juce::int64)report["data"][0]["time"], 1700000000123LL);
}

TEST(CrashReport, HostsKnownByExecutableName)
{
    using H = juce::PluginHostType;
    EXPECT_EQ(ZEV::hostTypeFromExecutableName("reaper"), H::Reaper);
    // A full path and, in the next line, a version suffix must not prevent the match.
    EXPECT_EQ(ZEV::hostTypeFromExecutableName("/opt/REAPER/reaper"), H::Reaper);
    EXPECT_EQ(ZEV::hostTypeFromExecutableName("renoise-3.4.3"), H::Renoise);
    EXPECT_EQ(ZEV::hostTypeFromExecutableName("jalv.gtk3"), H::UnknownHost);
    EXPECT_EQ(ZEV::detectHostType(), H::UnknownHost);
}

TEST(CrashReport, EndpointsMustBeHttpsOrLoopback)
{
    // The test rule adds just one thing to the release rule: plain http to the loopback. Plain
    // http to another host and other schemes remain refused under it.
    auto const release = ZEV::AddressRule::httpsOnly, test = ZEV::AddressRule::httpsOrLoopbackHttp;
    EXPECT_TRUE(ZEV::isAcceptedTransferAddress("https://reports.example.org/v1", release));
    EXPECT_FALSE(ZEV::isAcceptedTransferAddress("http://127.0.0.1:8080", release));
    EXPECT_TRUE(ZEV::isAcceptedTransferAddress("http://127.0.0.1:8080", test));
    EXPECT_FALSE(ZEV::isAcceptedTransferAddress("http://reports.example.org", test));
    EXPECT_FALSE(ZEV::isAcceptedTransferAddress("ftp://127.0.0.1", test));
    EXPECT_FALSE(ZEV::isAcceptedTransferAddress("", test));
    EXPECT_TRUE(ZEV::buildCrashReportSettings().baseUrl.isEmpty());
    EXPECT_TRUE(ZEV::buildCrashReportSettings().apiKey.isEmpty());
    EXPECT_TRUE(ZEV::buildCrashReportSettings().clientToken.isEmpty());
    EXPECT_EQ(ZEV::buildCrashReportSettings().gitHash.length(), 12);
}

TEST(CrashReport, UploadCarriesFormFieldsAndJsonInOrder)
{
    std::string const home = makeTempHome();
    test_support::HttpSink sink(200, home + "/requests.jsonl");
    ASSERT_GT(sink.getPort(), 0);
    ZEV::CrashReportSettings settings;
    settings.baseUrl = sink.baseUrl();
    // The space and the ampersand have a meaning of their own in form encoding, so the value only
    // arrives unchanged if it is encoded properly.
    settings.apiKey = "key 1&2";
    settings.clientToken = "token";
    ZEV::CrashReportEvent event;
    event.module = { "Pannora", "3.3.3" };
    event.logText = "0: /opt/x.so(_ZN3ZEV6Source6updateEv+0x1a) [0x7f00aa12]\n";
    std::atomic<bool> cancel { false };
    EXPECT_EQ(ZEV::postCrashReport(settings, ZEV::crashReportJson(event), 10000, cancel, ZEV::AddressRule::httpsOrLoopbackHttp), 200);

    auto const requests = sink.requests();
    ASSERT_EQ(requests.size(), 1u);
    juce::var const got = parse(requests[0]);
    EXPECT_EQ(got["path"].toString(), "/logging_client_events");
    // The parsed arrays are written back on one line, so comparing the text checks the order of
    // the names as well as their presence.
    EXPECT_EQ(juce::JSON::toString(got["fields"], true), R"(["api_key", "client_token", "message"])");
    EXPECT_EQ(got["values"]["api_key"].toString(), "key 1&2");
    // Objects in the order the parser closed them: extra, data, top level.
    EXPECT_EQ(juce::JSON::toString(got["key_orders"], true),
              R"([["os", "os_version", "is_64_bit_os", "version", "git_hash", "daw", "stacktrace", )"
              R"("stacktrace_normalized"], ["name", "time", "module", "extra"], )"
              R"(["app_id", "app_ver", "time", "session_id", "seq", "log_type", "device_id", "data"]])");
    auto const message = got["message"];
    EXPECT_EQ(message["app_ver"].toString(), "3.3.3");
    EXPECT_EQ((int)message["seq"], 1);
    EXPECT_EQ(message["log_type"].toString(), "client_event");
    EXPECT_EQ(message["data"][0]["name"].toString(), "orvanix_crash");
    EXPECT_EQ(message["data"][0]["module"].toString(), "Pannora");
    EXPECT_EQ(message["data"][0]["extra"]["stacktrace"].toString(),
              "0: /opt/x.so(ZEV::Source::update()+0x1a) [0x7f00aa12]\n");
}

TEST(CrashReport, FailedUploadsReportNoSuccess)
{
    std::string const home = makeTempHome();
    test_support::HttpSink sink(500, home + "/requests.jsonl");
    ZEV::CrashReportSettings settings;
    settings.baseUrl = sink.baseUrl();
    std::atomic<bool> cancel { false };
    // An answer from the service is passed on as its HTTP status, even a failing one. The two
    // cases below get no answer, and 0 stands for both: a connection nobody accepts and an address
    // the rule refuses.
    EXPECT_EQ(ZEV::postCrashReport(settings, "{}", 10000, cancel, ZEV::AddressRule::httpsOrLoopbackHttp), 500);
    settings.baseUrl = "http://127.0.0.1:1"; // nobody listens
    EXPECT_EQ(ZEV::postCrashReport(settings, "{}", 10000, cancel, ZEV::AddressRule::httpsOrLoopbackHttp), 0);
    settings.baseUrl = "http://example.org"; // not https
    EXPECT_EQ(ZEV::postCrashReport(settings, "{}", 10000, cancel, ZEV::AddressRule::httpsOrLoopbackHttp), 0);
}

} // namespace

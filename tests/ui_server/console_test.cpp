// The console shows only requests that passed the Host and Origin checks,
// as one printable, capped line, and never holds up the server: with its
// standard output a pipe nobody reads, requests are still answered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ui_server/UIPeers.h"

using namespace UIPeers;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr char kChildVariable[] = "ZEV_STALLED_STDOUT_CHILD";

std::string pageRequest(const std::string& target, const std::string& host, const std::string& extra = "")
{
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n";
}

// Fills the pipe on standard output until it would block.
void fillStandardOutput()
{
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(STDOUT_FILENO, block.data(), block.size()) > 0) {
    }
    ::fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// Runs this program's test `name` in a child whose standard output is a
// pipe nobody reads; its exit status, or -1 when it did not end in time.
int runWithStalledStdout(const std::string& name, std::chrono::milliseconds limit)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -2;
    const std::string filter = "--gtest_filter=" + name;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO); // dup2 clears close-on-exec on the copy
        ::setenv(kChildVariable, "1", 1);
        ::execl("/proc/self/exe", "test_ui_server", filter.c_str(), "--gtest_also_run_disabled_tests",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]); // only now: the reading end stayed open and unread
    if (!ended)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

} // namespace

// In the child only (standard output is the unread pipe).
TEST(UIConsole, DISABLED_StalledStdoutChild)
{
    if (std::getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "runs as a child of StalledStandardOutputHoldsNothingUp";
    TemporaryHome home;
    home.addFile("/main.js", "console.log(1);\n");
    TestServer server;
    fillStandardOutput();

    // 80 heads of 4 KiB with a foreign Host, then valid ones that are echoed.
    const std::string padding = "X-Pad: " + std::string(3900, 'p') + "\r\n";
    std::vector<std::unique_ptr<TcpPeer>> foreign;
    for (int i = 0; i < 80; ++i) {
        foreign.push_back(std::make_unique<TcpPeer>(server.port));
        foreign.back()->send(pageRequest("/main.js", "evil.example:80", padding));
    }
    for (int i = 0; i < 20; ++i) {
        TcpPeer valid(server.port);
        valid.send(pageRequest("/main.js", "127.0.0.1:" + std::to_string(server.port), padding));
        valid.receiveAll(2000ms);
    }
    const auto start = Clock::now();
    TcpPeer last(server.port);
    last.send(pageRequest("/main.js", "127.0.0.1:" + std::to_string(server.port)));
    const std::string answer = last.receiveAll(3000ms);
    const auto took = Clock::now() - start;

    ::dup2(STDERR_FILENO, STDOUT_FILENO); // the test's own report must not wait either
    EXPECT_TRUE(server.running());
    EXPECT_THAT(answer, HasSubstr("HTTP/1.1 200 OK"));
    EXPECT_THAT(answer, HasSubstr("console.log(1);"));
    EXPECT_LT(took, 1000ms);
}

TEST(UIConsole, StalledStandardOutputHoldsNothingUp)
{
    EXPECT_EQ(runWithStalledStdout("UIConsole.DISABLED_StalledStdoutChild", 30000ms), 0);
}

TEST(UIConsole, OnlyCheckedRequestsAreEchoedAsOnePrintableCappedLine)
{
    TemporaryHome home;
    home.addFile("/main.js", "console.log(1);\n");
    TestServer server;
    ASSERT_TRUE(server.running());
    const std::string self = "127.0.0.1:" + std::to_string(server.port);

    testing::internal::CaptureStdout();
    {
        TcpPeer foreign(server.port);
        foreign.send(pageRequest("/main.js", "evil.example", "X-Mark: foreign-marker\r\n"));
        EXPECT_TRUE(foreign.waitClosed());
        TcpPeer rebound(server.port); // a plug-in registration naming another Host
        rebound.send("GET /register/cpp?ui=1&idx=65535 HTTP/1.1\r\nHost: evil.example:" +
                     std::to_string(server.port) + "\r\nConnectionType: CPP Protocol\r\nX-Mark: rebound-marker\r\n\r\n");
        EXPECT_TRUE(rebound.waitClosed());
        TcpPeer valid(server.port);
        // The request parser refuses ASCII control bytes in a head; C1
        // controls (here CSI, as 0x9b and as UTF-8) and tabs still pass it.
        valid.send(pageRequest("/main.js", self, "X-Mark: \x9b" "2J\xc2\x9b" "31m\t" + std::string(2000, 'a') + "\r\n"));
        EXPECT_THAT(valid.receiveAll(), HasSubstr("200 OK"));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, Not(HasSubstr("foreign-marker")));
    EXPECT_THAT(out, Not(HasSubstr("rebound-marker")));
    const auto at = out.find("test: GET /main.js HTTP/1.1..Host: " + self + "..X-Mark: .2J..31m.aaa");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_LE(line.size(), 6u + 256u + 3u);
    for (char c : line)
        EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << int(static_cast<unsigned char>(c));
}

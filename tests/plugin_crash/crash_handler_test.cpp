/*
 * Checks the crash handler by letting child processes crash and then reading, from the parent, how
 * they died and what they left on disk. Signal handlers, HOME and the working directory belong to
 * a whole process, so changing them in a child keeps the test runner unaffected. Within a child
 * the order matters: HOME is set before the handler is installed, and the crash comes last.
 * Distinct exit codes tell a failed setup step from a death by signal.
 */
#include "crash_test_support.h"

#include "framework/crash/CrashHandler.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace crash_test {

// Exported (the test links with its symbols visible), so the log names it.
__attribute__((noinline)) void crashInNamedFunction(int signal)
{
    ::raise(signal);
    // Keeps raise from becoming a tail call, which would drop this function's frame from the stack
    // and its name from the log.
    asm volatile("" ::: "memory");
}

} // namespace crash_test

namespace {

using namespace crash_test;

// A normal exit gives 0, so a child that left through _exit(3) cannot pass for one killed by a
// signal.
int crashedWith(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

TEST(CrashHandler, ChildWritesItsFramesAndDiesOfItsOwnSignal)
{
    for (int signal : { SIGSEGV, SIGABRT, SIGFPE }) {
        std::string const home = makeTempHome();
        int const status = inChild([&] {
            ::setenv("HOME", home.c_str(), 1);
            if (!ZEV::installCrashHandler())
                ::_exit(3);
            crashInNamedFunction(signal);
        });
        EXPECT_EQ(crashedWith(status), signal) << "status " << status;
        std::string const log = readFile(logPathUnder(home));
        // Searching backwards from position 0 matches only at the very start, so nothing may
        // precede the first frame.
        EXPECT_EQ(log.rfind("0: ", 0), 0u) << log;
        EXPECT_NE(log.find("\n1: "), std::string::npos) << log;
        EXPECT_NE(log.find("[0x"), std::string::npos) << log;
        // The mangled name holds the lengths of both parts, 10 for crash_test and 20 for the
        // function; renaming either means changing this string.
        EXPECT_NE(log.find("_ZN10crash_test20crashInNamedFunctionEi"), std::string::npos) << log;
    }
}

TEST(CrashHandler, PreviousHandlerRunsAfterTheLogIsWritten)
{
    std::string const home = makeTempHome();
    // Static because a lambda that serves as a plain signal handler cannot capture; it is filled
    // before the child starts, so the child sees the path.
    static std::string marker;
    marker = home + "/previous_ran";
    int const status = inChild([&] {
        ::setenv("HOME", home.c_str(), 1);
        struct sigaction previous {};
        previous.sa_handler = +[](int signal) {
            // Leaves a file as proof of having run, then restores the default action and raises
            // again so that the child still dies of SIGABRT.
            int const fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
            ::close(fd);
            ::signal(signal, SIG_DFL);
            ::raise(signal);
        };
        ::sigaction(SIGABRT, &previous, nullptr);
        if (!ZEV::installCrashHandler())
            ::_exit(3);
        crashInNamedFunction(SIGABRT);
    });
    EXPECT_EQ(crashedWith(status), SIGABRT);
    EXPECT_TRUE(fileExists(logPathUnder(home)));
    EXPECT_TRUE(fileExists(marker));
}

TEST(CrashHandler, GrandchildForkedAfterInstallWritesNothing)
{
    std::string const home = makeTempHome();
    int const status = inChild([&] {
        ::setenv("HOME", home.c_str(), 1);
        if (!ZEV::installCrashHandler())
            ::_exit(3);
        // The grandchild inherits the installed handler. It must still die of SIGSEGV, but leave
        // no log under the HOME it shares with its parent.
        int const grandchild = inChild([] { crashInNamedFunction(SIGSEGV); });
        ::_exit(crashedWith(grandchild) == SIGSEGV ? 0 : 4);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fileExists(logPathUnder(home)));
}

TEST(CrashHandler, NoUsableHomeMeansNoLogAnywhere)
{
    struct Case {
        const char* name;
        const char* home; // null: unset
    };
    for (Case c : { Case { "unset", nullptr }, Case { "empty", "" }, Case { "relative", "relative/home" } }) {
        std::string const cwd = makeTempHome();
        int const status = inChild([&] {
            if (::chdir(cwd.c_str()) != 0)
                ::_exit(5);
            if (c.home == nullptr)
                ::unsetenv("HOME");
            else
                ::setenv("HOME", c.home, 1);
            if (!ZEV::crashLogPath().empty())
                ::_exit(6);
            // Here a successful install is the failure: without a usable HOME it must refuse and
            // leave the default action to end the child.
            if (ZEV::installCrashHandler())
                ::_exit(3);
            crashInNamedFunction(SIGSEGV);
        });
        EXPECT_EQ(crashedWith(status), SIGSEGV) << c.name << " status " << status;
        // Nothing was made in the working directory.
        EXPECT_EQ(::rmdir(cwd.c_str()), 0) << c.name << ": working directory not empty";
    }
}

TEST(CrashHandler, UninstallLeavesAForeignHandlerInPlace)
{
    std::string const home = makeTempHome();
    int const status = inChild([&] {
        ::setenv("HOME", home.c_str(), 1);
        if (!ZEV::installCrashHandler())
            ::_exit(3);
        struct sigaction foreign {};
        // Replaces one signal's handler after the install. Uninstalling must leave this one alone
        // yet put SIGSEGV back to its default.
        foreign.sa_handler = SIG_IGN;
        ::sigaction(SIGBUS, &foreign, nullptr);
        ZEV::uninstallCrashHandler();
        struct sigaction bus {}, segv {};
        ::sigaction(SIGBUS, nullptr, &bus);
        ::sigaction(SIGSEGV, nullptr, &segv);
        // The flag is tested first because sa_handler may share storage with sa_sigaction and is
        // meaningful only while SA_SIGINFO is clear.
        bool const busKept = (bus.sa_flags & SA_SIGINFO) == 0 && bus.sa_handler == SIG_IGN;
        bool const segvRestored = (segv.sa_flags & SA_SIGINFO) == 0 && segv.sa_handler == SIG_DFL;
        ::_exit(busKept && segvRestored ? 0 : 4);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

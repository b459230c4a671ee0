// A plug-in's web view runs WebKit in a fork of the host that ends with
// exit(0), running the static destructors of everything loaded. The
// bundles' process-wide objects must survive that in the child without
// touching what the parent shares with it, and the crash handler writes
// nothing for a child.
#include "WebEditorRig.h"

#include "framework/crash/CrashHandler.h"
#include "framework/crash/SharedInitialiser.h"

#include "shell/UIClient.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <fstream>
#include <sstream>

namespace {

using namespace WebEditorTest;

// The name the kernel gives a process (its comm).
std::string processName(const std::string& pid)
{
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Process ids of this program's children that run this program: the web
// view's process is a fork of it. Programs the toolkit runs are not
// counted (JUCE asks /usr/bin/gsettings for the desktop's theme and scale,
// and one slower than its 200 ms wait stays unreaped until the host ends).
std::vector<pid_t> webViewProcesses()
{
    std::string const self = processName("self");
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (auto* entry = readdir(proc)) {
        pid_t const pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...: comm may hold spaces, so read after ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && processName(entry->d_name) == self)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// What each child is, for a failure message: its state and command line.
std::string describe(std::vector<pid_t> const& pids)
{
    std::string text;
    for (pid_t const pid : pids) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        std::string command((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        std::replace(command.begin(), command.end(), '\0', ' ');
        text += "\n  " + line.substr(0, 60) + " | " + command;
    }
    return text;
}

// The child's end: its status, or -1 when it has not ended in time.
int waitForChild(pid_t pid, int milliseconds = 5000)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(ForkedChild, WebViewChildLeavesNoCrashLogAndNoProcess)
{
    juce::SharedResourcePointer<ZEV::SharedInitialiser> startUp; // the crash handler is installed
    ZEV::deleteCrashLog();
    {
        ZEVConverter processor;
        ASSERT_TRUE(waitForInstance([&] { return processor.getUiInstance(); }));
        auto const editor = showConverterPage(processor);
        ASSERT_NE(editor, nullptr) << "no converter page within 30 s";
        EXPECT_FALSE(webViewProcesses().empty()) << "the web view runs in a child";
    }
    auto const left = webViewProcesses();
    EXPECT_TRUE(left.empty()) << "left after the editor closed:" << describe(left);
    EXPECT_FALSE(ZEV::crashLogExists());
}

TEST(ForkedChild, ExitOfAForkKeepsTheParentsClientAndThreads)
{
    juce::SharedResourcePointer<ZEV::SharedInitialiser> startUp;
    ZEV::deleteCrashLog();
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    ASSERT_TRUE(waitForInstance([&] { return instanceOf(*helmix); }));

    // As JUCE's web view does in a plug-in: fork, no exec, exit(0).
    pid_t const child = fork();
    if (child == 0)
        exit(0);
    ASSERT_GT(child, 0);
    int const status = waitForChild(child);
    ASSERT_NE(status, -1) << "the child hangs in its exit";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The parent's client still talks to the server: a page's value arrives.
    ZEV::UI::EventHandler handler;
    auto page = ZEV::UI::IClient::createClient("127.0.0.1", serverPort(), handler, ZEV::UI::UIID::Control,
                                              instanceOf(*helmix));
    ASSERT_TRUE(gui_test::pumpUntil([&] { return page->getStatus() == ZEV::UI::Status::Ready; }, 5000));
    ASSERT_EQ(page->send(ControlPlugin::kKeySendTimecode, 1.0), ZEV::UI::Status::Success);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return helmix->getSendTimecode().getToggleState(); }, 5000));
    // And its timer still ticks on the message thread.
    long const ticks = helmix->getTimerTicks();
    EXPECT_TRUE(gui_test::pumpUntil([&] { return helmix->getTimerTicks() > ticks; }, 2000));
    page.reset();
    helmix.reset();
    EXPECT_FALSE(ZEV::crashLogExists());
}

TEST(ForkedChild, CrashHandlerWritesNothingForAChild)
{
    juce::SharedResourcePointer<ZEV::SharedInitialiser> startUp;
    ASSERT_TRUE(ZEV::installCrashHandler());
    ZEV::deleteCrashLog();
    pid_t const child = fork();
    if (child == 0) {
        struct rlimit const noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        raise(SIGSEGV);
        _exit(3);
    }
    ASSERT_GT(child, 0);
    int const status = waitForChild(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
    EXPECT_FALSE(ZEV::crashLogExists());
}

} // namespace

// The web editors' GTK/WebKit in a host: unloading a bundle after its
// editor was opened, the libraries the bundles need, and the web view's
// child process when its host dies. Every host here is a process of its
// own (editor_host, or the Standalone program), started by this one.
#include "EditorHostBundles.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Case {
    const EditorHostBundle* bundle;
    bool vst3;
};

std::string nameOf(const Case& c) { return std::string(c.bundle->name) + (c.vst3 ? "_VST3" : "_LV2"); }

std::string caseName(const testing::TestParamInfo<Case>& info) { return nameOf(info.param); }

const EditorHostBundle& bundleNamed(const std::string& name)
{
    for (const auto& bundle : kEditorHostBundles)
        if (name == bundle.name)
            return bundle;
    throw std::invalid_argument(name);
}

void PrintTo(const Case& c, std::ostream* out) { *out << nameOf(c); }

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto& bundle : kEditorHostBundles)
        for (bool vst3 : { true, false })
            cases.push_back({ &bundle, vst3 });
    return cases;
}

// Where the host finds the bundle: the .vst3 folder, or the folder holding
// the .lv2 one.
std::string bundlePath(const Case& c)
{
    const fs::path binary(c.vst3 ? c.bundle->vst3Binary : c.bundle->lv2Binary);
    return (c.vst3 ? binary.parent_path().parent_path().parent_path() : binary.parent_path().parent_path()).string();
}

std::vector<std::string> hostArguments(const std::string& mode, const Case& c)
{
    return { ZEV_EDITOR_HOST, mode, c.vst3 ? "vst3" : "lv2", bundlePath(c), c.bundle->lv2Uri };
}

// A started process; its output is read through a pipe when asked for.
struct Process {
    pid_t pid = -1;
    FILE* output = nullptr;
};

Process start(const std::vector<std::string>& arguments, bool readOutput)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeEnds[2] = { -1, -1 };
    if (readOutput) {
        EXPECT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    }
    Process process;
    const int error = posix_spawn(&process.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << arguments[0] << ": " << std::strerror(error);
    if (readOutput) {
        ::close(pipeEnds[1]);
        process.output = ::fdopen(pipeEnds[0], "r");
    }
    return process;
}

// The next line the process prints, waiting at most ms for it; "" after
// that time, or when its output has ended.
std::string nextLine(const Process& process, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char line[512] = {};
    pollfd output { ::fileno(process.output), POLLIN, 0 };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "";
        const int ready = ::poll(&output, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            return "";
        if (ready > 0 && (output.revents & (POLLIN | POLLHUP)) != 0)
            return std::fgets(line, sizeof line, process.output) != nullptr ? std::string(line) : "";
    }
}

// How the process ended, in words ("" while it runs).
std::string endOf(pid_t pid, bool block)
{
    int status = 0;
    if (::waitpid(pid, &status, block ? 0 : WNOHANG) != pid)
        return "";
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    return std::string("signal ") + ::strsignal(WTERMSIG(status));
}

// The processes whose parent is this one.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != 'Z')
            children.push_back(std::stoi(name));
    }
    return children;
}

std::vector<pid_t> descendantsOf(pid_t root)
{
    std::vector<pid_t> all;
    for (pid_t child : childrenOf(root)) {
        all.push_back(child);
        for (pid_t below : descendantsOf(child))
            all.push_back(below);
    }
    return all;
}

// The program name of a process ("" once it is gone).
std::string programOf(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// The process's thread that was runnable in nearly every one of 100
// samples over a second, with its name ("" when none): a thread that spins.
// Runnable counts waiting for a core too, so a busy machine does not hide it.
std::string spinningThread(pid_t pid)
{
    std::map<std::string, int> runnable;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (int sample = 0; sample < 100; ++sample) {
        std::error_code error;
        for (const auto& task : fs::directory_iterator(tasks, error)) {
            std::ifstream stat(task.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || line.size() < close + 3)
                continue;
            if (line[close + 2] == 'R')
                ++runnable[task.path().filename().string() + " " + line.substr(open + 1, close - open - 1)];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const auto& [thread, count] : runnable)
        if (count >= 90)
            return thread;
    return "";
}

// Processes left behind by a killed host become this process's children
// (it is their subreaper): reaped here, so that a gone one leaves no zombie.
void reapOrphans()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// JUCE's LV2 host also loads every bundle of the system's LV2 folders, and
// with two bundles of one URI lilv may take the library of either: when
// command (1) has installed the suite there, this process (and so every
// host it starts) sees those folders empty, in a mount namespace of its own.
void hideInstalledBundles()
{
    bool privateMounts = false;
    for (const char* folder : { "/usr/local/lib/lv2", "/usr/lib/lv2", "/usr/local/lib64/lv2", "/usr/lib64/lv2" }) {
        bool installed = false;
        for (const auto& bundle : kEditorHostBundles)
            installed = installed || fs::exists(fs::path(folder) / fs::path(bundle.lv2Binary).parent_path().filename());
        if (!installed)
            continue;
        if (!privateMounts) {
            ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << "an installed copy in " << folder
                                                 << " would stand in for the build's bundles: " << std::strerror(errno);
            ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
            privateMounts = true;
        }
        ASSERT_EQ(::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "size=64k"), 0) << folder << ": " << std::strerror(errno);
    }
}

// Every host started here gets a HOME of its own, with the suite's web
// pages: settings, the plug-ins' user folders and ~/.lv2 stay out of the
// real one. This process is the
// subreaper of all it starts.
class ScratchHome : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno);
        hideInstalledBundles();
        if (testing::Test::HasFatalFailure())
            return;
        char pattern[] = "/tmp/zev_editor_host_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        ASSERT_EQ(::setenv("HOME", pattern, 1), 0);
        // The web editors' pages, as installed.
        const std::string copy = "mkdir -p '" + home.string() + "/Library/Application Support/Orvane Ambiora/UI' && cp -R '"
            ZEV_SOURCE_DIR "/ui/.' '" + home.string() + "/Library/Application Support/Orvane Ambiora/UI/'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        // As in the web editor tests: no GL compositing on the virtual display.
        ASSERT_EQ(::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1), 0);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

private:
    fs::path home;
};

[[maybe_unused]] const auto* const scratchHome = testing::AddGlobalTestEnvironment(new ScratchHome);

// One busy loop per core while it lives.
class BusyCores {
public:
    BusyCores()
    {
        for (unsigned core = 0; core < std::max(1u, std::thread::hardware_concurrency()); ++core)
            workers.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyCores()
    {
        stop = true;
        for (auto& worker : workers)
            worker.join();
    }

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> workers;
};

// Few rounds by default (CI); ZEV_UNLOAD_ROUNDS=100 is the full check.
int unloadRounds()
{
    const char* setting = std::getenv("ZEV_UNLOAD_ROUNDS");
    return setting != nullptr && std::atoi(setting) > 0 ? std::atoi(setting) : 5;
}

// --- the bundles' libraries ---------------------------------------------------

class BundleLibraries : public testing::TestWithParam<Case> {
};

// JUCE loads WebKitGTK and GTK itself when a web view is first made; a
// bundle that needed them would map them into every host that loads it.
TEST_P(BundleLibraries, NeedNoWebKitOrGtk)
{
    const std::string binary = GetParam().vst3 ? GetParam().bundle->vst3Binary : GetParam().bundle->lv2Binary;
    FILE* readelf = ::popen(("readelf -d '" + binary + "'").c_str(), "r");
    ASSERT_NE(readelf, nullptr);
    std::string needed;
    char line[512];
    int libraries = 0;
    while (std::fgets(line, sizeof line, readelf) != nullptr)
        if (std::strstr(line, "(NEEDED)") != nullptr) {
            ++libraries;
            for (const char* name : { "libwebkit2gtk", "libjavascriptcoregtk", "libgtk-", "libgdk-" })
                if (std::strstr(line, name) != nullptr)
                    needed += line;
        }
    ASSERT_EQ(::pclose(readelf), 0) << "readelf -d " << binary;
    ASSERT_GT(libraries, 0) << "readelf found no needed libraries in " << binary;
    EXPECT_EQ(needed, "") << binary;
}

INSTANTIATE_TEST_SUITE_P(EveryBundle, BundleLibraries, testing::ValuesIn(allCases()), caseName);

// --- unloading after the editor was open -----------------------------------

class BundleUnload : public testing::TestWithParam<Case> {
};

// A host loads the bundle, opens and closes its editor and unloads it again,
// round after round, while every core is busy; the bundle's binary is gone
// from the host after each round (editor_host checks). The host reports each
// round: one that does not end within 60 s is a hang, however busy the
// machine is.
TEST_P(BundleUnload, EditorOpenedThenUnloadedManyTimesUnderLoad)
{
    const int rounds = unloadRounds();
    auto arguments = hostArguments("cycle", GetParam());
    const fs::path binary(GetParam().vst3 ? GetParam().bundle->vst3Binary : GetParam().bundle->lv2Binary);
    arguments.push_back(binary.filename().string());
    arguments.push_back(std::to_string(rounds));

    BusyCores busy;
    const auto host = start(arguments, true);
    ASSERT_GT(host.pid, 0);
    // The plug-ins print lines of their own between the rounds.
    int done = 0;
    auto roundEnds = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (done < rounds) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(roundEnds - std::chrono::steady_clock::now());
        const std::string line = left.count() > 0 ? nextLine(host, static_cast<int>(left.count())) : "";
        if (line.empty())
            break;
        if (line == "round " + std::to_string(done + 1) + "\n") {
            ++done;
            roundEnds = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        }
    }
    std::string end;
    const bool ended = done == rounds && ZEVTest::waitFor([&] { return !(end = endOf(host.pid, false)).empty(); }, 60000);
    if (!ended) {
        ::kill(host.pid, SIGKILL);
        end = endOf(host.pid, true);
    }
    ::fclose(host.output);
    reapOrphans();
    EXPECT_EQ(done, rounds) << "round " << done + 1 << " did not end within 60 s, or the host ended in it";
    EXPECT_TRUE(ended) << "the host did not end within 60 s of its last round";
    EXPECT_EQ(end, "exit code 0") << nameOf(GetParam()) << ", " << rounds << " rounds";
}

INSTANTIATE_TEST_SUITE_P(EveryBundle, BundleUnload, testing::ValuesIn(allCases()), caseName);

// --- the web view's child process when its host dies -------------------------

// A host with an open web editor, and the web view's child process: its
// one child that is JUCE's WebKit process (in a plug-in a fork of the host,
// in the Standalone program a new program).
struct WebEditorHost {
    Process host;
    pid_t webChild = -1;
};

// The libraries of WebKit a process has mapped, by file name ("" when none).
std::string webKitMappedIn(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(maps, line);)
        for (const char* name : { "libwebkit2gtk", "libjavascriptcoregtk" })
            if (line.find(name) != std::string::npos)
                found.insert(line.substr(line.rfind('/') + 1));
    std::string names;
    for (const auto& name : found)
        names += " " + name;
    return names;
}

// The children of a process with their programs, for a failure message.
std::string childrenNamed(pid_t parent)
{
    std::string named;
    for (pid_t child : childrenOf(parent))
        named += " " + std::to_string(child) + " (" + programOf(child) + ")";
    return named;
}

WebEditorHost startWebEditorHost(const std::vector<std::string>& arguments, bool printsWhenOpen)
{
    WebEditorHost running;
    running.host = start(arguments, printsWhenOpen);
    if (printsWhenOpen) {
        // Loading and opening take a while on a busy machine; the plug-in
        // prints lines of its own before.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool open = false;
        for (std::string line; !open && std::chrono::steady_clock::now() < end;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if ((line = nextLine(running.host, static_cast<int>(std::max<long long>(left.count(), 1)))).empty())
                break;
            open = line.rfind("editor open", 0) == 0;
        }
        EXPECT_TRUE(open) << arguments[1] << ": the host did not open its editor within 30 s ("
                          << endOf(running.host.pid, false) << ")";
        if (!open)
            return running;
    }
    // The web view's process runs the host's own program (other children,
    // such as the desktop probes JUCE runs, do not); it has made its WebKit
    // view once it has WebKit mapped and WebKit's own processes run under it.
    const std::string hostProgram = programOf(running.host.pid);
    const bool started = ZEVTest::waitFor(
        [&] {
            for (pid_t child : childrenOf(running.host.pid))
                if (programOf(child) == hostProgram && !childrenOf(child).empty() && !webKitMappedIn(child).empty()) {
                    running.webChild = child;
                    return true;
                }
            return false;
        },
        30000);
    EXPECT_TRUE(started) << arguments[0] << ": no web view process with WebKit under it within 30 s; the host's children:"
                         << childrenNamed(running.host.pid);
    return running;
}

void stopHost(WebEditorHost& running)
{
    if (running.host.pid > 0 && endOf(running.host.pid, false).empty()) {
        ::kill(running.host.pid, SIGKILL);
        endOf(running.host.pid, true);
    }
    if (running.host.output != nullptr)
        ::fclose(running.host.output);
    running.host = {};
}

struct KilledHost {
    const char* name;
    std::vector<std::string> arguments;
    bool printsWhenOpen;
};

void PrintTo(const KilledHost& host, std::ostream* out) { *out << host.name; }

std::vector<KilledHost> killedHosts()
{
    const auto& helmix = bundleNamed("Helmix");
    const auto& formshift = bundleNamed("Formshift");
    return {
        { "HelmixStandalone", { ZEV_HELMIX_STANDALONE }, false },
        { "HelmixVst3Editor", hostArguments("hold", { &helmix, true }), true },
        { "FormshiftLv2Editor", hostArguments("hold", { &formshift, false }), true },
    };
}

class WebViewChild : public testing::TestWithParam<KilledHost> {
};

// The host is killed with its web editor open: the web view's process and
// WebKit's below it end too, within two seconds.
TEST_P(WebViewChild, EndsWhenItsHostIsKilled)
{
    auto running = startWebEditorHost(GetParam().arguments, GetParam().printsWhenOpen);
    if (running.webChild < 0) {
        stopHost(running);
        return;
    }
    std::vector<pid_t> left = descendantsOf(running.host.pid);
    ASSERT_EQ(::kill(running.host.pid, SIGKILL), 0);
    EXPECT_EQ(endOf(running.host.pid, true), "signal Killed");
    const bool gone = ZEVTest::waitFor(
        [&] {
            reapOrphans();
            for (pid_t pid : left)
                if (alive(pid))
                    return false;
            return true;
        },
        2000);
    std::string survivors;
    for (pid_t pid : left)
        if (alive(pid)) {
            survivors += " " + std::to_string(pid) + " (" + programOf(pid) + ")";
            ::kill(pid, SIGKILL);
        }
    EXPECT_TRUE(gone) << "processes the killed host left running after 2 s:" << survivors;
    stopHost(running);
    ZEVTest::waitFor([] { reapOrphans(); return childrenOf(::getpid()).empty(); }, 5000);
}

// Only the web view's own process loads WebKit: a fork of a host holding
// it could inherit its heap's locks held by a thread the fork does not
// have, and hang. No thread of the host spins while the web view is open,
// nor after its process has died first; the host lives on, and closes its
// editor and ends normally after that.
TEST_P(WebViewChild, HostStaysIdleWithTheViewOpenAndWhenItsProcessDies)
{
    auto running = startWebEditorHost(GetParam().arguments, GetParam().printsWhenOpen);
    if (running.webChild < 0) {
        stopHost(running);
        return;
    }
    EXPECT_EQ(webKitMappedIn(running.host.pid), "") << "the host loaded WebKit itself";
    EXPECT_NE(webKitMappedIn(running.webChild), "") << "the web view's process has no WebKit";
    EXPECT_EQ(spinningThread(running.host.pid), "") << "a thread of the host spins while its web view is open";
    ASSERT_EQ(::kill(running.webChild, SIGKILL), 0);
    ASSERT_TRUE(ZEVTest::waitFor([&] { reapOrphans(); return !alive(running.webChild); }, 2000));
    // Sampled for a fixed time, to show that no thread of the host spins.
    EXPECT_EQ(spinningThread(running.host.pid), "") << "a thread of the host spins after its web view's process died";
    EXPECT_EQ(endOf(running.host.pid, false), "") << "the host ended when its web view's process died";
    if (GetParam().printsWhenOpen) { // editor_host: closes its editor on SIGUSR1
        ASSERT_EQ(::kill(running.host.pid, SIGUSR1), 0);
        std::string end;
        EXPECT_TRUE(ZEVTest::waitFor([&] { return !(end = endOf(running.host.pid, false)).empty(); }, 10000))
            << "the host did not close its editor within 10 s of its web view's process dying";
        EXPECT_EQ(end, "exit code 0");
        if (!end.empty())
            running.host.pid = -1;
    }
    stopHost(running);
    ZEVTest::waitFor([] { reapOrphans(); return childrenOf(::getpid()).empty(); }, 5000);
}

INSTANTIATE_TEST_SUITE_P(Hosts, WebViewChild, testing::ValuesIn(killedHosts()),
                         [](const testing::TestParamInfo<KilledHost>& info) { return std::string(info.param.name); });

} // namespace

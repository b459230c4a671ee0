/*
 * Writes a numbered stack backtrace to a fixed log file on a fatal signal, then lets the signal
 * take its former course. Installing fills the static state with the path, its folder ends and the
 * former handlers, so that the handler itself only has to read them. The lock orders installing
 * and uninstalling; the handler doesn't take it, since locking a mutex is not async-signal-safe.
 */
#include "framework/crash/CrashHandler.h"

#include "shell/UserFolders.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ZEV {
namespace {

constexpr std::array<int, 6> kFatalSignals { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS };
constexpr int kMaxFrames = 128;
constexpr size_t kMaxPath = 4096;

// Everything the handler needs, prepared at install time: it may not
// allocate or read the environment.
struct HandlerState {
    char logPath[kMaxPath] {};
    // Ends of the log's parent folders within logPath, outermost first.
    size_t folderEnds[64] {};
    int numFolders = 0;
    pid_t installer = 0;
    struct sigaction previous[kFatalSignals.size()] {};
    bool installed = false;
};

HandlerState state;
std::mutex installLock;
// Goes from 0 to 1 once and is not reset: a different fatal signal raised while the log is being
// written skips the writing and goes straight to its former handler.
std::atomic<int> handling { 0 };

void writeAll(int fd, const char* text, size_t size)
{
    // A write may take only part of the text or be interrupted; both go round again. Other errors
    // end it quietly.
    while (size > 0) {
        ssize_t const n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

// "12: " without the C library's formatting (not async-signal-safe).
void writeFrameNumber(int fd, int number)
{
    char digits[16];
    int length = 0;
    // Digits come out last first: 127 is stored as 7, 2, 1 and copied backwards. The do loop gives
    // frame 0 its one digit.
    do {
        digits[length++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && length < 12);
    char text[20];
    int at = 0;
    while (length > 0)
        text[at++] = digits[--length];
    text[at++] = ':';
    text[at++] = ' ';
    writeAll(fd, text, static_cast<size_t>(at));
}

// Async-signal-safe only: mkdir, unlink, open, write, close, backtrace.
void writeCrashLog()
{
    for (int i = 0; i < state.numFolders; ++i) {
        char folder[kMaxPath];
        size_t const end = state.folderEnds[i];
        std::memcpy(folder, state.logPath, end);
        folder[end] = '\0';
        ::mkdir(folder, 0755);
    }
    ::unlink(state.logPath);
    // The mode applies only to a newly created file, so the old log is unlinked first; that also
    // removes a symbolic link instead of writing through it.
    int const fd = ::open(state.logPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    void* frames[kMaxFrames];
    int const count = ::backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        writeFrameNumber(fd, i);
        ::backtrace_symbols_fd(&frames[i], 1, fd);
    }
    ::close(fd);
}

int signalSlot(int signal)
{
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        if (kFatalSignals[i] == signal)
            return static_cast<int>(i);
    return -1;
}

void onFatalSignal(int signal, siginfo_t*, void*)
{
    int const slot = signalSlot(signal);
    if (handling.exchange(1) == 0 && ::getpid() == state.installer)
        writeCrashLog();
    // The signal stays blocked while its handler runs, so the raise below is delivered only after
    // the return, by which time the former handler is in place.
    if (slot >= 0)
        ::sigaction(signal, &state.previous[slot], nullptr);
    else
        ::signal(signal, SIG_DFL);
    ::raise(signal);
}

bool isOurs(const struct sigaction& action)
{
    // The flag is tested first because sa_sigaction is meaningful only when SA_SIGINFO is set.
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &onFatalSignal;
}

// Removes the handler when the bundle unloads.
struct UninstallAtUnload {
    // Declared after state and installLock, so it is destroyed before them.
    ~UninstallAtUnload() { uninstallCrashHandler(); }
} uninstallAtUnload;

} // namespace

std::string crashLogPath()
{
    std::string const folder = libraryFolder();
    if (folder.empty() || folder.front() != '/')
        return {};
    return folder + "/crashLog";
}

bool installCrashHandler()
{
    std::lock_guard<std::mutex> guard(installLock);
    if (state.installed)
        return true;
    std::string const path = crashLogPath();
    if (path.empty() || path.size() >= kMaxPath)
        return false;

    std::memcpy(state.logPath, path.c_str(), path.size() + 1);
    state.numFolders = 0;
    // Starting at 1 skips the root's slash: "/a/b/crashLog" gives the ends 2 and 4, which
    // writeCrashLog turns into "/a" and "/a/b".
    for (size_t i = 1; i < path.size() && state.numFolders < 64; ++i)
        if (path[i] == '/')
            state.folderEnds[state.numFolders++] = i;
    state.installer = ::getpid();

    // The first backtrace loads the unwinder, which allocates: do it now.
    void* frames[4];
    (void)::backtrace(frames, 4);

    struct sigaction action {};
    action.sa_sigaction = &onFatalSignal;
    // SA_ONSTACK lets the handler run after a stack overflow, on threads that have set up an
    // alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        if (::sigaction(kFatalSignals[i], &action, &state.previous[i]) != 0)
            state.previous[i].sa_handler = SIG_DFL;
    state.installed = true;
    return true;
}

void uninstallCrashHandler()
{
    std::lock_guard<std::mutex> guard(installLock);
    if (!state.installed)
        return;
    for (size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(kFatalSignals[i], nullptr, &current) == 0 && isOurs(current))
            ::sigaction(kFatalSignals[i], &state.previous[i], nullptr);
    }
    state.installed = false;
}

bool crashLogExists()
{
    std::string const path = crashLogPath();
    struct stat info {};
    // A folder of that name doesn't count as a log, so deleteCrashLog leaves it alone.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void deleteCrashLog()
{
    if (crashLogExists())
        ::unlink(crashLogPath().c_str());
}

} // namespace ZEV

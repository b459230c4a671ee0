// Closing a web editor at the moment its web view's process reports a page
// event: the view's reader thread hands each report to the message thread
// and waits for it to run there, while the message thread, closing the
// view, waits for that thread to end. The host must go on, and the report
// still queued must find the view gone.
#include "WebEditorRig.h"

#include "support/WaitFor.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using namespace WebEditorTest;

// The system call the web view's reader thread (named "Webview") is in,
// or -1 when there is no such thread.
long readerSystemCall()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    long call = -1;
    while (auto* entry = readdir(tasks)) {
        std::string const task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name != "Webview")
            continue;
        std::ifstream syscallFile(task + "/syscall");
        if (syscallFile >> call)
            break;
    }
    closedir(tasks);
    return call;
}

// Ends the program when it is not disarmed in time: a hang here would
// otherwise only show as CTest's timeout.
class Watchdog {
public:
    Watchdog(std::chrono::seconds bound, const char* what)
        : thread([this, bound, what] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!disarmed.wait_for(lock, bound, [this] { return done; })) {
                std::fprintf(stderr, "FAILED: %s\n", what);
                std::fflush(stderr);
                _exit(1);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        disarmed.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable disarmed;
    bool done = false;
    std::thread thread;
};

TEST(WebViewClose, WhileItsProcessReportsAPageEvent)
{
    ZEVConverter processor;
    ASSERT_TRUE(waitForInstance([&] { return processor.getUiInstance(); }));
    auto editor = showConverterPage(processor);
    ASSERT_NE(editor, nullptr) << "no converter page within 30 s";

    // Without running the message loop, ask for a page: the process reports
    // that it is about to load it, and the reader thread waits (in a futex,
    // not in poll) for the message thread.
    editor->getWebView().goToURL(editor->getPageAddress() + "&again=1");
    ASSERT_TRUE(ZEVTest::waitFor([] { return readerSystemCall() == SYS_futex; }, 10000))
        << "the web view's process reported nothing within 10 s (reader thread in system call " << readerSystemCall()
        << ")";

    auto const started = std::chrono::steady_clock::now();
    {
        Watchdog watchdog(std::chrono::seconds(20), "closing a web view while its process reports hung the host");
        editor.reset();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // The report still queued runs now and must find the view gone. A fixed
    // time: nothing must happen.
    gui_test::pump(300);
}

} // namespace

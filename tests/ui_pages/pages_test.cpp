// Runs the page driver (drive_pages.py) against the real UI server and a
// plug-in client per page, and answers its requests on a line protocol:
//   SEND <kind> <key> <value>   the kind's client sends a value
//   LOG <kind>                  what that client received since its last CLEAR
//   CLEAR <kind>
//   DONE
// The driver writes a screenshot of each page into build/pages/. Its
// first line from us is "HELLO <port> <converter> <controller>".
#include "shell/UIClient.h"
#include "support/PagesHome.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// One test starts the driver process and then serves it: it reads a command at a time from the
// driver's output, applies it to one of two clients connected to the UI server, and writes back
// one reply line. Values the clients receive arrive through a callback and gather in a
// mutex-guarded text log that the driver can ask for. The server must have its port before the
// clients connect, and both clients need their instance numbers before the greeting that carries
// them. The driver's exit status is the last check.
extern char** environ;

namespace {

constexpr int kDriverSeconds = 180;

// A plug-in client that registers a new instance of its kind and logs.
class LoggingClient {
public:
    explicit LoggingClient(ZEV::UI::UIID kind, unsigned short port)
    {
        handler.onMessage = [this](ZEV::UI::Message* message) {
            std::lock_guard<std::mutex> guard(lock);
            std::ostringstream entry;
            // 17 significant digits let a double survive the trip through text unchanged; key 7
            // with value 0.5 is logged as "7:0.5 ".
            entry.precision(17);
            entry << message->key << ':' << message->value << ' ';
            log += entry.str();
        };
        client = ZEV::UI::IClient::createClient("127.0.0.1", port, handler, kind);
    }
    // The client must go first: members are destroyed in reverse order, so the lock and log its
    // callback uses would otherwise die before it.
    ~LoggingClient() { client.reset(); }

    unsigned short instance() { return client->getInstance(); }
    bool send(unsigned short key, double value) { return client->send(key, value) == ZEV::UI::Status::Success; }
    // Returns a copy and keeps the log, so repeated calls return a growing text until clear().
    std::string take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return log;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        log.clear();
    }

private:
    ZEV::UI::EventHandler handler;
    std::unique_ptr<ZEV::UI::IClient> client;
    std::mutex lock;
    std::string log;
};

auto* const pagesHome = ::testing::AddGlobalTestEnvironment(new PagesHome("zev_pages"));

// The driver as a child with its stdin and stdout on pipes; killed (with
// its process group: chromium and its driver) if still running at the end.
class Driver {
public:
    Driver()
    {
        int toChild[2], fromChild[2];
        // Close-on-exec keeps the parent's pipe ends out of the child; the copies made by adddup2
        // onto 0 and 1 stay open.
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child leader of a new group whose id is its pid, which is what lets
        // the destructor signal -pid.
        posix_spawnattr_setpgroup(&attributes, 0);
        std::string const timeout = std::to_string(kDriverSeconds);
        // After 180 seconds timeout sends SIGTERM, and SIGKILL 5 seconds later, which also bounds
        // the blocking readLine() and wait().
        char const* argv[] = { "timeout", "-k", "5", timeout.c_str(), "/usr/bin/python3", ZEV_PAGES_DRIVER,
                               ZEV_BINARY_DIR "/pages", nullptr };
        if (posix_spawnp(&pid, "timeout", &actions, &attributes, const_cast<char**>(argv), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input = toChild[1];
        output = fdopen(fromChild[0], "r");
    }
    ~Driver()
    {
        if (input >= 0)
            ::close(input);
        if (output != nullptr)
            fclose(output);
        // A child already reaped by wait() is skipped, since its pid may have been reused.
        if (pid > 0 && !finished) {
            ::kill(-pid, SIGKILL);
            (void)waitpid(pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0 && output != nullptr; }
    bool readLine(std::string& line)
    {
        char buffer[1 << 16];
        if (fgets(buffer, sizeof buffer, output) == nullptr)
            return false;
        line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return true;
    }
    bool writeLine(const std::string& line)
    {
        std::string const text = line + "\n";
        // A partial write counts as failure.
        return ::write(input, text.data(), text.size()) == ssize_t(text.size());
    }
    int wait()
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        finished = true;
        // Death by signal maps to 128 plus its number, so SIGKILL (9) gives 137 and can't pass for
        // success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid = -1;
    int input = -1;
    FILE* output = nullptr;
    bool finished = false;
};

} // namespace

TEST(Pages, ConverterAndControllerInHeadlessChromium)
{
    auto* shell = ZEV::PluginShell::get();
    // Polls for up to 3 seconds (300 times 10 ms) until the port is nonzero.
    for (int i = 0; i < 300 && shell->uiServerPort.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    unsigned short const port = shell->uiServerPort.load();
    ASSERT_NE(port, 0);
    LoggingClient converter(ZEV::UI::UIID::Converter, port);
    LoggingClient controller(ZEV::UI::UIID::Control, port);
    ASSERT_NE(converter.instance(), ZEV::UI::kNoInstance);
    ASSERT_NE(controller.instance(), ZEV::UI::kNoInstance);
    // The protocol's kind is the index here: 0 converter, 1 controller.
    LoggingClient* clients[2] = { &converter, &controller };

    Driver driver;
    ASSERT_TRUE(driver.started());
    ASSERT_TRUE(driver.writeLine("HELLO " + std::to_string(port) + " " + std::to_string(converter.instance()) + " "
                                 + std::to_string(controller.instance())));
    std::string line;
    while (driver.readLine(line)) {
        std::istringstream words(line);
        std::string command;
        int kind = -1;
        words >> command >> kind;
        // Tested before the range check because a bare DONE leaves kind at -1.
        if (command == "DONE")
            break;
        if (kind != 0 && kind != 1) {
            ADD_FAILURE() << "driver: " << line;
            break;
        }
        if (command == "SEND") {
            unsigned key = 0;
            double value = 0.0;
            words >> key >> value;
            // "SEND 1 12 0.5" sends key 12 through the controller. If the reply can't be written,
            // the assertion leaves the test and Driver's destructor kills the child.
            ASSERT_TRUE(driver.writeLine(clients[kind]->send(static_cast<unsigned short>(key), value) ? "OK" : "FAIL"));
        } else if (command == "LOG") {
            ASSERT_TRUE(driver.writeLine(clients[kind]->take()));
        } else if (command == "CLEAR") {
            clients[kind]->clear();
            ASSERT_TRUE(driver.writeLine("OK"));
        } else {
            ADD_FAILURE() << "driver: " << line;
            break;
        }
    }
    EXPECT_EQ(driver.wait(), 0) << "the page checks failed (their report is above)";
}

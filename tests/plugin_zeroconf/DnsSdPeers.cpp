/*
 * Gives the DNS-SD tests peers that do not depend on the code under test, by running avahi's
 * command-line tools. Browsing runs a tool to its end, splits its output at semicolons and keeps
 * the IPv4 lines. Announcing starts a tool in the background, and the service lasts as long as
 * that process, which stop() or the destructor ends. The two waiting loops put a time limit on
 * conditions that depend on the daemon. The environment variables ZEV_AVAHI and ZEV_AVAHI_SKIP
 * decide whether tests run and which addresses and interfaces count as right.
 */
#include "DnsSdPeers.h"

#include "framework/zeroconf/Zeroconf.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

// Handed to posix_spawnp so that the tools run with the same environment as the test program.
extern char** environ;

namespace DnsSdTest {

using Clock = std::chrono::steady_clock;

void WithAvahi::SetUp()
{
    // Keeps avahi's Bonjour compatibility library from printing its warning in the test output.
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    // Checked before ZEV_AVAHI, so a given skip reason wins even when that variable is not set.
    if (const char* reason = std::getenv("ZEV_AVAHI_SKIP"))
        GTEST_SKIP() << reason;
    if (std::getenv("ZEV_AVAHI") == nullptr)
        FAIL() << "run through tests/support/with_private_avahi.sh";
}

bool onPrivateAvahi()
{
    const char* which = std::getenv("ZEV_AVAHI");
    return which != nullptr && std::string(which) == "private";
}

void expectAvahisInterface(unsigned int interfaceIndex)
{
    const auto name = Zeroconf::interfaceName(interfaceIndex);
    if (onPrivateAvahi())
        EXPECT_EQ(name, "lo");
    else
        EXPECT_NE(name, "") << interfaceIndex;
}

bool isOwnAddress(const std::string& address)
{
    if (onPrivateAvahi())
        return address == "127.0.0.1";
    ifaddrs* all = nullptr;
    // On failure there is no list to free, so the early return leaks nothing.
    if (getifaddrs(&all) != 0)
        return false;
    bool own = false;
    // A match ends the loop through its condition and not by a return, so the list is freed below
    // in either case.
    for (const ifaddrs* entry = all; entry != nullptr && !own; entry = entry->ifa_next) {
        // ifa_addr is null for an interface that has no address.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        own = inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) != nullptr && address == text;
    }
    freeifaddrs(all);
    return own;
}

namespace {

// Empty fields in the middle are kept, so positions stay fixed: "a;;b" gives three fields. An
// empty field at the very end is dropped, as "a;b;" gives two.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ';'))
        fields.push_back(field);
    return fields;
}

// Returns what the command printed up to the end of its output. The exit status is ignored, so a
// tool cut off by its time limit still gives the lines it had written, and a failed start looks
// like no output.
std::string runCapture(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// The IPv4 address avahi-resolve finds for a host (it prints "<host>\t<address>"),
// or "" when none came.
std::string ipv4AddressOf(const std::string& host)
{
    const std::string output = runCapture("timeout 10 avahi-resolve -4 -n '" + host + "' 2>/dev/null");
    const auto tab = output.find('\t');
    if (tab == std::string::npos)
        return {};
    auto address = output.substr(tab + 1);
    // Removes the line end and trailing spaces. If nothing else is left, find_last_not_of gives
    // npos, npos + 1 is 0, and the whole string is erased.
    address.erase(address.find_last_not_of(" \n") + 1);
    return address;
}

} // namespace

std::vector<BrowsedService> avahiBrowse(const std::string& type)
{
    // -r resolves, -p parsable lines, -t ends after the cache dump.
    const std::string output =
        runCapture("timeout 10 avahi-browse -rpt '" + type + "' 2>/dev/null");
    std::vector<BrowsedService> services;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // =;interface;protocol;name;type;domain;host;address;port;txt
        const auto fields = splitFields(line);
        // Only "=" lines are resolved; "+" lines merely report that a service was seen. Nine
        // fields reach up to the port at index 8, so a line with an empty txt field still counts.
        if (fields.size() < 9 || fields[0] != "=" || fields[2] != "IPv4")
            continue;
        BrowsedService service;
        service.interfaceName = fields[1];
        service.name = fields[3];
        service.type = fields[4];
        service.host = fields[6];
        service.address = fields[7];
        // avahi publishes a host's AAAA records over IPv4 too, and the
        // resolve takes whichever answer comes first: ask for the A record.
        if (service.address.find(':') != std::string::npos)
            service.address = ipv4AddressOf(service.host);
        // atoi gives 0 for text that is not a number.
        service.port = std::atoi(fields[8].c_str());
        services.push_back(service);
    }
    return services;
}

std::vector<std::string> avahiBrowseNames(const std::string& type)
{
    // Without -r: "+;interface;protocol;name;type;domain".
    const std::string output = runCapture("timeout 10 avahi-browse -pt '" + type + "' 2>/dev/null");
    std::vector<std::string> names;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto fields = splitFields(line);
        // A name appears once for each matching line, so a service seen on two interfaces is
        // listed twice.
        if (fields.size() >= 4 && fields[0] == "+" && fields[2] == "IPv4")
            names.push_back(fields[3]);
    }
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<BrowsedService> findByName(const std::vector<BrowsedService>& services,
                                         const std::string& name)
{
    for (const auto& service : services)
        if (service.name == name)
            return service;
    return std::nullopt;
}

Announcement::Announcement(std::vector<std::string> toolAndArguments)
{
    // timeout ends the tool after 300 seconds even if this process dies without calling stop().
    std::vector<std::string> args = {"timeout", "300"};
    args.insert(args.end(), toolAndArguments.begin(), toolAndArguments.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The error comes back as the return value and not in errno. It covers the start of timeout
    // only; whether timeout can then run the tool does not show here.
    const int error = posix_spawnp(&pid_, "timeout", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // Marks that nothing is running, which makes stop() and the destructor do nothing.
        pid_ = -1;
        ADD_FAILURE() << "could not start " << toolAndArguments.front();
    }
}

Announcement::~Announcement() { stop(); }

void Announcement::stop()
{
    // Also makes a second stop() harmless. kill() with 0 or -1 would signal a whole group of
    // processes instead of one.
    if (pid_ <= 0)
        return;
    // The signal goes to timeout, which passes it on to the tool it runs.
    kill(pid_, SIGTERM);
    int status = 0;
    // Collects the ended child so that it does not stay as a zombie, and waits again if a signal
    // interrupts the call.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

namespace {

std::vector<std::string> serviceArguments(const std::string& name, const std::string& type, int port,
                                          const std::vector<std::string>& subtypes,
                                          const std::string& host)
{
    std::vector<std::string> args = {"avahi-publish-service"};
    for (const auto& subtype : subtypes)
        args.push_back("--subtype=" + subtype);
    // Without a host name the option is left out, and avahi uses the machine's own.
    if (!host.empty())
        args.push_back("--host=" + host);
    args.insert(args.end(), {name, type, std::to_string(port)});
    return args;
}

} // namespace

PublishedService::PublishedService(const std::string& name, const std::string& type, int port,
                                   const std::vector<std::string>& subtypes, const std::string& host)
    : Announcement(serviceArguments(name, type, port, subtypes, host))
{
}

// -R: no reverse (PTR) record, so two runs may announce the same address.
PublishedHost::PublishedHost(const std::string& name, const std::string& address)
    : Announcement({"avahi-publish-address", "-R", name + ".local", address}), name_(name)
{
}

// done() is asked once more after the deadline, so a condition met during the last sleep still
// counts. The call can overrun the timeout by about one 50 ms sleep.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

bool processUntil(DNSServiceRef handle, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    const int fd = DNSServiceRefSockFD(handle);
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (fd < 0 || left.count() <= 0)
            return done();
        pollfd waitFor{fd, POLLIN, 0};
        // DNSServiceProcessResult blocks when there is nothing to read, so poll waits first. The
        // cast to milliseconds cuts off the fraction and the 1 makes up for it: with 12.7 ms left
        // the wait is 13 ms.
        const int ready = poll(&waitFor, 1, static_cast<int>(left.count()) + 1);
        // An interrupted wait starts over with the remaining time worked out anew.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return done();
        if (DNSServiceProcessResult(handle) != kDNSServiceErr_NoError)
            return done();
    }
    return true;
}

std::string uniqueName(const char* stem)
{
    // Built once per process, so names from one run share this part and serial tells them apart.
    // The buffer holds eight hex digits and the terminating null.
    static const std::string run = [] {
        std::random_device random;
        char part[9];
        std::snprintf(part, sizeof part, "%08x", random());
        return std::to_string(getpid()) + "-" + part;
    }();
    static int serial = 0;
    return std::string(stem) + "-" + run + "-" + std::to_string(++serial);
}

} // namespace DnsSdTest

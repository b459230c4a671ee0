#pragma once
// What the DNS-SD tests share: the private avahi-daemon check, avahi's own
// command-line tools as independent peers, and a loop that handles a
// handle's results for a bounded time.
#include <dns_sd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace DnsSdTest {

using namespace std::chrono_literals;

// Tests that need avahi derive from this: it skips with the harness's
// reason when no avahi-daemon could be used, and fails when the program was
// not started through tests/support/with_private_avahi.sh.
class WithAvahi : public ::testing::Test {
protected:
    void SetUp() override;
};

// True with the harness's private daemon, which sees only loopback; false
// with the machine's own daemon, which also sees the network.
bool onPrivateAvahi();

// The daemon's interface: loopback for the private one, any of the
// machine's for the system's.
void expectAvahisInterface(unsigned int interfaceIndex);
// Whether an IPv4 address is one of this machine's; the private daemon
// announces only loopback.
bool isOwnAddress(const std::string& address);

// An IPv4 service as avahi-browse -rpt lists it once resolved.
struct BrowsedService {
    std::string interfaceName;
    std::string name;
    std::string type;
    std::string host;
    std::string address;
    int port = 0;
};

// Resolved IPv4 services avahi-browse finds for a type (for example
// "_orvanix-clock._sub._osc._udp") within its cache dump.
std::vector<BrowsedService> avahiBrowse(const std::string& type);
// The names of the services of a type that avahi-browse lists, resolved or
// not (a host without an address included), as avahi-browse prints them
// (the tests' names need no escapes).
std::vector<std::string> avahiBrowseNames(const std::string& type);
bool contains(const std::vector<std::string>& names, const std::string& name);
std::optional<BrowsedService> findByName(const std::vector<BrowsedService>& services,
                                         const std::string& name);

// An avahi tool announcing something for as long as it lives (and at most
// 300 s, should the test die).
class Announcement {
public:
    explicit Announcement(std::vector<std::string> toolAndArguments);
    ~Announcement();
    Announcement(const Announcement&) = delete;
    Announcement& operator=(const Announcement&) = delete;

    // Withdraws it (ends the tool).
    void stop();

private:
    pid_t pid_ = -1;
};

// avahi-publish-service announcing one service; a host name other than the
// machine's own is announced without an address record (see PublishedHost).
class PublishedService : public Announcement {
public:
    PublishedService(const std::string& name, const std::string& type, int port,
                     const std::vector<std::string>& subtypes = {}, const std::string& host = {});
};

// avahi-publish-address announcing "<name>.local" at an IPv4 address.
class PublishedHost : public Announcement {
public:
    PublishedHost(const std::string& name, const std::string& address);
    std::string hostName() const { return name_ + ".local"; }

private:
    std::string name_;
};

// Polls until done() or the timeout; done()'s last answer.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Handles the handle's results as they come until done() or the timeout;
// done()'s last answer.
bool processUntil(DNSServiceRef handle, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout);

// A name no other test run uses: the stem, the process id and a random part.
std::string uniqueName(const char* stem);

} // namespace DnsSdTest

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
// reason when no private daemon could run, and fails when the program was
// not started through tests/support/with_private_avahi.sh.
class PrivateAvahi : public ::testing::Test {
protected:
    void SetUp() override;
};

// A service as avahi-browse -rpt lists it once resolved.
struct BrowsedService {
    std::string interfaceName;
    std::string name;
    std::string type;
    std::string host;
    std::string address;
    int port = 0;
};

// Resolved services avahi-browse finds for a type (for example
// "_orvanix-clock._sub._osc._udp") within its cache dump.
std::vector<BrowsedService> avahiBrowse(const std::string& type);
std::optional<BrowsedService> findByName(const std::vector<BrowsedService>& services,
                                         const std::string& name);

// avahi-publish-service announcing one service for as long as it lives
// (and at most 60 s, should the test die); a host name other than the
// machine's own is announced without an address record.
class PublishedService {
public:
    PublishedService(const std::string& name, const std::string& type, int port,
                     const std::vector<std::string>& subtypes = {}, const std::string& host = {});
    ~PublishedService();
    PublishedService(const PublishedService&) = delete;
    PublishedService& operator=(const PublishedService&) = delete;

    // Withdraws the service (ends the tool).
    void stop();

private:
    pid_t pid_ = -1;
};

// Polls until done() or the timeout; done()'s last answer.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Handles the handle's results as they come until done() or the timeout;
// done()'s last answer.
bool processUntil(DNSServiceRef handle, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout);

// A name no other test run uses.
std::string uniqueName(const char* stem);

} // namespace DnsSdTest

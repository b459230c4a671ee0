// The A-record query that turns a resolved "<name>.local." into an address
// without nss-mdns, and the stop flag that cuts resolve and query short.
#include "DnsSdPeers.h"
#include "framework/zeroconf/Zeroconf.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace DnsSdTest;
using Clock = std::chrono::steady_clock;

// A reply counts only when error, type and length all fit. Type 1 is an A record with four bytes
// of address. The second row is the shape of an AAAA reply (type 28, 16 bytes), the third has the
// right type but a byte too few, and the last is well formed but carries an error.
TEST(AddressReply, OnlyAnErrorFreeFourByteARecordCounts)
{
    struct Case {
        DNSServiceErrorType error;
        uint16_t type, length;
        bool accepted;
    };
    for (auto c : {Case{0, 1, 4, true}, Case{0, 28, 16, false}, Case{0, 1, 3, false},
                   Case{-65537, 1, 4, false}})
        EXPECT_EQ(Zeroconf::isAddressReply(c.error, c.type, c.length), c.accepted)
            << c.error << " " << c.type << " " << c.length;
}

using AddressQuery = WithAvahi;

TEST_F(AddressQuery, FindsTheAddressOfAResolvedHost)
{
    const std::string name = uniqueName("zeroconf-address");
    PublishedService peer(name, "_osc._udp", 8001);
    // Waits until avahi lists the service, so that a slow announcement can't look like a failed
    // resolve.
    ASSERT_TRUE(waitUntil([&] { return findByName(avahiBrowse("_osc._udp"), name).has_value(); }, 10s));
    const auto resolved = Zeroconf::resolveSync({name, "_osc._udp", "local", 0});
    const auto seen = findByName(avahiBrowse("_osc._udp"), name);
    ASSERT_TRUE(seen.has_value());
    // The interface index and host name go from the resolve straight into the query, and avahi's
    // own browser gives the expected address.
    EXPECT_EQ(Zeroconf::queryAddressSync(resolved.interfaceIndex, resolved.hostName), seen->address);
}

TEST_F(AddressQuery, UnknownHostGivesNothingAfterTheDeadline)
{
    const auto start = Clock::now();
    // Interface 0 means any interface. An unanswered query returns an empty string, where an
    // unanswered resolve throws.
    EXPECT_EQ(Zeroconf::queryAddressSync(0, uniqueName("zeroconf-nohost") + ".local."), "");
    EXPECT_LT(Clock::now() - start, 5s);
}

// The stop flag ends both waits well before their two-second deadline.
TEST_F(AddressQuery, StopFlagEndsResolveAndQueryWaits)
{
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(100ms);
        stop = true;
    });
    auto start = Clock::now();
    EXPECT_THROW((void)Zeroconf::resolveSync({uniqueName("zeroconf-stop"), "_osc._udp", "local", 0}, &stop),
                 std::runtime_error);
    // One second lies between the flag's 100 ms and the two-second deadline, so only the flag can
    // explain an earlier end. The checks up to the join are non-fatal, because leaving with a
    // joinable thread would terminate the program.
    EXPECT_LT(Clock::now() - start, 1s);
    setter.join();

    // The first setter has been joined, so nothing can raise the flag again before the second
    // thread does.
    stop = false;
    std::thread again([&] {
        std::this_thread::sleep_for(100ms);
        stop = true;
    });
    start = Clock::now();
    EXPECT_EQ(Zeroconf::queryAddressSync(0, uniqueName("zeroconf-stop") + ".local.", &stop), "");
    EXPECT_LT(Clock::now() - start, 1s);
    again.join();
}

} // namespace

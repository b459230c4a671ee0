// The blocking resolve against services avahi-publish-service announces.
#include "DnsSdPeers.h"
#include "framework/zeroconf/Zeroconf.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using namespace DnsSdTest;
using Clock = std::chrono::steady_clock;

using ResolveSync = WithAvahi;

TEST_F(ResolveSync, ReturnsTheAnnouncedPort)
{
    const std::string name = uniqueName("zeroconf-resolve");
    PublishedService peer(name, "_osc._udp", 8000);
    // Without this wait, the resolve's own deadline could run out before the service is announced.
    ASSERT_TRUE(waitUntil([&] { return findByName(avahiBrowse("_osc._udp"), name).has_value(); }, 10s));

    // Interface 0 leaves the interface open; the result then says on which one the service was
    // found.
    const auto resolved = Zeroconf::resolveSync({name, "_osc._udp", "local", 0});
    EXPECT_EQ(resolved.port, 8000);
    const auto seen = findByName(avahiBrowse("_osc._udp"), name);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(resolved.hostName, seen->host + "."); // DNS-SD names end in the root dot
    expectAvahisInterface(resolved.interfaceIndex);
}

TEST_F(ResolveSync, ThrowsAfterTheDeadlineWhenNobodyAnswers)
{
    const auto start = Clock::now();
    try {
        (void)Zeroconf::resolveSync({uniqueName("zeroconf-nobody"), "_osc._udp", "local", 0});
        // Reached only if nothing was thrown. The test uses try and catch instead of EXPECT_THROW
        // so that it can check the message too.
        ADD_FAILURE() << "resolved a service nobody announces";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "service resolution failed");
    }
    const auto waited = Clock::now() - start;
    // The lower bound shows that the resolve really waited, with 100 ms of slack below its
    // two-second deadline. The upper bound is loose to allow for a busy machine.
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 5s);
}

TEST_F(ResolveSync, ThrowsAtOnceWhenTheResolveCannotStart)
{
    const auto start = Clock::now();
    try {
        (void)Zeroconf::resolveSync({uniqueName("zeroconf-bad-type"), "not a type", "local", 0});
        ADD_FAILURE() << "resolved a service of an invalid type";
    } catch (const std::runtime_error& error) {
        // The type and message match those of a timeout, so a caller can't tell the two apart by
        // the exception.
        EXPECT_STREQ(error.what(), "service resolution failed");
    }
    // Less than the two-second deadline, so the failure came from the start and not from waiting.
    EXPECT_LT(Clock::now() - start, 1s);
}

} // namespace

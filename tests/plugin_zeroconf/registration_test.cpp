// Registering a service: what avahi's own browser sees of it.
#include "DnsSdPeers.h"
#include "framework/zeroconf/OscServiceTypes.h"
#include "framework/zeroconf/Zeroconf.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

using namespace DnsSdTest;

// A UDP port bound on loopback, as the clock registers the port it bound.
class BoundUdpPort {
public:
    // Binds to port 0, which lets the kernel pick a free port, then reads the choice back with
    // getsockname. On failure port() stays 0, which the test checks before it registers anything.
    BoundUdpPort()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        // Zeroed, so sin_port is 0 and asks for a free port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Evaluated left to right: bind runs only on a valid descriptor, and getsockname only
        // after a successful bind.
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // A non-fatal failure, since the fatal assertions can't be used in a constructor. A
            // socket already opened is still closed by the destructor.
            ADD_FAILURE() << "could not bind a UDP port";
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~BoundUdpPort()
    {
        // Descriptor 0 is valid, so only a negative one means there is nothing to close.
        if (fd_ >= 0)
            close(fd_);
    }
    unsigned short port() const { return port_; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

// The form in which avahi browses a subtype. Registration takes it differently, appended to the
// type after a comma.
const char* const kClockSubtypeBrowse = "_orvanix-clock._sub._osc._udp";

using Registration = WithAvahi;

TEST_F(Registration, WithEmptyCallbackIsSeenWithItsPortAndWithdrawnOnDestruction)
{
    // Stays alive to the end of the test, so the announced port remains taken by this process
    // throughout.
    const BoundUdpPort bound;
    ASSERT_NE(bound.port(), 0);
    const std::string name = uniqueName("zeroconf-clock");
    auto ref = Zeroconf::registerService(0, 0, name.c_str(), ZEV::kOscClockServiceType, nullptr,
                                         nullptr, htons(bound.port()), 0, nullptr, {});
    ASSERT_NE(ref->handle(), nullptr);

    std::optional<BrowsedService> seen;
    // Each try stores its result in seen, so the entry that ends the wait is the one examined
    // below.
    EXPECT_TRUE(waitUntil([&] { return (seen = findByName(avahiBrowse(kClockSubtypeBrowse), name)).has_value(); },
                          10s));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->port, bound.port());
    EXPECT_EQ(seen->type, "_osc._udp");
    EXPECT_TRUE(isOwnAddress(seen->address)) << seen->address;

    // Destroying the reference is what withdraws the service. The wait is needed because avahi
    // drops the entry some time later.
    ref.reset();
    EXPECT_TRUE(waitUntil([&] { return !findByName(avahiBrowse(kClockSubtypeBrowse), name); }, 10s));
}

TEST_F(Registration, ReplyReachesTheCallbackWithTheNameAndType)
{
    const std::string name = uniqueName("zeroconf-reply");
    // The error starts at 1, which is not kDNSServiceErr_NoError, so a callback that never ran
    // can't pass for a success.
    struct Reply {
        int calls = 0;
        DNSServiceErrorType error = 1;
        std::string name, type;
        const Zeroconf::RegisterRef* ref = nullptr;
    } reply;
    // The port goes in network byte order. Without htons, 6100 (0x17D4) would be announced as
    // 0xD417, or 54295, on a little-endian machine.
    auto ref = Zeroconf::registerService(
        0, 0, name.c_str(), ZEV::kOscClockServiceType, nullptr, nullptr, htons(6100), 0, nullptr,
        [&](Zeroconf::RegisterRef& from, DNSServiceFlags, DNSServiceErrorType error,
            const char* replyName, const char* type, const char*) {
            ++reply.calls;
            reply.error = error;
            reply.name = replyName;
            reply.type = type;
            reply.ref = &from;
        });
    ASSERT_NE(ref->handle(), nullptr);
    EXPECT_TRUE(processUntil(ref->handle(), [&] { return reply.calls > 0; }, 5s));
    EXPECT_EQ(reply.error, kDNSServiceErr_NoError);
    EXPECT_EQ(reply.name, name);
    // rfind from position 0 tests for a prefix, so the type passes with or without a trailing root
    // dot.
    EXPECT_EQ(reply.type.rfind("_osc._udp", 0), 0u) << reply.type;
    // The callback gets the very object that registerService returned, not another wrapper of the
    // same handle.
    EXPECT_EQ(reply.ref, ref.get());

    // A single browse without waiting: once the reply has reported success, the service should
    // already be visible.
    const auto seen = findByName(avahiBrowse(kClockSubtypeBrowse), name);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->port, 6100);
}

TEST_F(Registration, EmptyCallbackTakesRepliesWithoutForwarding)
{
    const std::string name = uniqueName("zeroconf-quiet");
    auto ref = Zeroconf::registerService(0, 0, name.c_str(), ZEV::kOscClockServiceType, nullptr,
                                         nullptr, htons(6101), 0, nullptr, {});
    ASSERT_NE(ref->handle(), nullptr);
    // Handles whatever arrives for a while; nothing to forward to.
    processUntil(ref->handle(), [] { return false; }, 1500ms);
    EXPECT_TRUE(waitUntil([&] { return findByName(avahiBrowse(kClockSubtypeBrowse), name).has_value(); },
                          10s));
}

// avahi takes a subtype only as "<subtype>._sub.<type>" with a valid
// subtype label, which needs the leading "_": without it the start fails
// and the reference comes back with an empty handle.
TEST_F(Registration, SubtypeWithoutUnderscoreFailsToStart)
{
    const std::string name = uniqueName("zeroconf-bad-subtype");
    int calls = 0;
    auto ref = Zeroconf::registerService(
        0, 0, name.c_str(), "_osc._udp,orvanix-clock", nullptr, nullptr, htons(6100), 0, nullptr,
        [&](Zeroconf::RegisterRef&, DNSServiceFlags, DNSServiceErrorType, const char*, const char*,
            const char*) { ++calls; });
    // A failed start shows only in the empty handle. The reference itself is never null here, so
    // testing it alone would miss the failure.
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->handle(), nullptr);
    // The failure isn't reported through the callback either.
    EXPECT_EQ(calls, 0);
}

} // namespace

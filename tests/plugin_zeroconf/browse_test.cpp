// Browsing: adds and removals of a service avahi-publish-service announces.
#include "DnsSdPeers.h"
#include "framework/zeroconf/OscServiceTypes.h"
#include "framework/zeroconf/Zeroconf.h"

#include <string>
#include <vector>

namespace {

using namespace DnsSdTest;

// Holds its own copies of the strings a callback receives as pointers, so replies can be examined
// after the callback has returned.
struct BrowseReply {
    DNSServiceFlags flags;
    uint32_t interfaceIndex;
    DNSServiceErrorType error;
    std::string name, type, domain;
};

using Browse = WithAvahi;

TEST_F(Browse, SeesTheAddThenTheRemovalOfAnOrientationService)
{
    // Declared before the browse reference and so destroyed after it: the callback writes here
    // through a captured reference.
    std::vector<BrowseReply> replies;
    // The browse starts before the service is published, so the same browse sees both the add and
    // the removal. Interface 0 and the null domain leave both open.
    auto ref = Zeroconf::browse(0, 0, ZEV::kOscOrientationServiceType, nullptr,
                                [&](Zeroconf::BrowseRef&, DNSServiceFlags flags,
                                    uint32_t interfaceIndex, DNSServiceErrorType error,
                                    const char* name, const char* type, const char* domain) {
                                    replies.push_back({flags, interfaceIndex, error, name, type, domain});
                                });
    ASSERT_NE(ref->handle(), nullptr);

    const std::string name = uniqueName("zeroconf-tracker");
    // Matches by the unique name, as other services of this type may be on the network. The add
    // flag is one bit among others: flags 3 (add, more coming) count as an add, flags 1 as a
    // removal.
    auto ofOurs = [&](bool added) {
        for (const auto& reply : replies)
            if (reply.name == name && ((reply.flags & kDNSServiceFlagsAdd) != 0) == added)
                return true;
        return false;
    };

    PublishedService tracker(name, "_osc._udp", 8000, {"_orvanix-orientation._sub._osc._udp"});
    ASSERT_TRUE(processUntil(ref->handle(), [&] { return ofOurs(true); }, 10s));
    // Checked before the service is stopped, so that a removal seen later must come from the stop.
    EXPECT_FALSE(ofOurs(false));
    // A copy, because handling further replies can grow the vector and move its elements.
    const auto added = replies.back();
    EXPECT_EQ(added.error, kDNSServiceErr_NoError);
    // The reply names the plain type with the root dot, although the browse asked for a subtype.
    EXPECT_EQ(added.type, "_osc._udp.");
    EXPECT_EQ(added.domain, "local.");
    expectAvahisInterface(added.interfaceIndex);

    // What a browse reply names resolves to the announced port.
    const auto resolved =
        Zeroconf::resolveSync({added.name, added.type, added.domain, added.interfaceIndex});
    EXPECT_EQ(resolved.port, 8000);

    // Ends the announcement while the browse stays open; the removal then arrives through the same
    // callback.
    tracker.stop();
    EXPECT_TRUE(processUntil(ref->handle(), [&] { return ofOurs(false); }, 10s));
}

TEST_F(Browse, IgnoresServicesWithoutTheSubtype)
{
    std::vector<std::string> names;
    auto ref = Zeroconf::browse(0, 0, ZEV::kOscOrientationServiceType, nullptr,
                                [&](Zeroconf::BrowseRef&, DNSServiceFlags, uint32_t,
                                    DNSServiceErrorType, const char* name, const char*,
                                    const char*) { names.push_back(name); });
    ASSERT_NE(ref->handle(), nullptr);

    const std::string plain = uniqueName("zeroconf-plain-osc");
    const std::string tracker = uniqueName("zeroconf-tracker2");
    PublishedService plainService(plain, "_osc._udp", 8001);
    PublishedService trackerService(tracker, "_osc._udp", 8002, {"_orvanix-orientation._sub._osc._udp"});
    auto found = [&](const std::string& wanted) {
        for (const auto& name : names)
            if (name == wanted)
                return true;
        return false;
    };
    // Finding the tracker first proves that this browse delivers replies. Without that, the
    // missing plain service could just mean that nothing was heard at all.
    ASSERT_TRUE(processUntil(ref->handle(), [&] { return found(tracker); }, 10s));
    // The plain service was announced first; a browse of the subtype never names it.
    processUntil(ref->handle(), [] { return false; }, 500ms);
    // The extra 500 ms give a late reply for the plain service time to arrive before its absence
    // is judged.
    EXPECT_FALSE(found(plain));
}

} // namespace

// Finding where browsed services run, several at a time, against services
// avahi-publish-service announces.
#include "DnsSdPeers.h"
#include "framework/zeroconf/TargetLookups.h"

#include <chrono>
#include <map>
#include <string>

namespace {

using namespace DnsSdTest;
using Clock = std::chrono::steady_clock;

struct Lookups {
    explicit Lookups(std::size_t atOnce, std::chrono::milliseconds deadline = 2s)
        : lookups(atOnce, deadline,
                  [this](const std::string& key, const Zeroconf::ServiceTarget& target, unsigned int) {
                      found[key] = target;
                  })
    {
    }
    void add(const std::string& name) { lookups.add(name, {name, "_osc._udp.", "local.", 0}); }
    // Polls and handles until done() or the time is up; done()'s last answer.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (!done() && Clock::now() < end) {
            std::vector<pollfd> fds;
            lookups.appendPollFds(fds);
            poll(fds.data(), fds.size(), lookups.msUntilNextDeadline(50));
            lookups.handle(fds, 0);
            lookups.start();
        }
        return done();
    }

    std::map<std::string, Zeroconf::ServiceTarget> found;
    Zeroconf::TargetLookups lookups;
};

using TargetLookup = WithAvahi;

// avahi's own resolve waits for an address that never comes; the SRV record alone answers.
TEST_F(TargetLookup, FindsTheHostAndPortOfAServiceWhoseHostHasNoAddress)
{
    const auto name = uniqueName("lookup-no-address");
    const auto host = uniqueName("nowhere") + ".local";
    PublishedService service(name, "_osc._udp", 9600, {}, host);
    ASSERT_TRUE(waitUntil([&] { return contains(avahiBrowseNames("_osc._udp"), name); }, 10s));

    Lookups under(4);
    const auto start = Clock::now();
    under.add(name);
    ASSERT_TRUE(under.runUntil([&] { return under.found.count(name) != 0; }, 3s));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(under.found[name].hostName, host + ".");
    EXPECT_EQ(under.found[name].port, 9600);
}

// Services nobody answers for take their slots until the deadline; an
// answering one beside them is found at once, and the silent ones end
// after their tries.
TEST_F(TargetLookup, UnansweredLookupsHoldUpNoOther)
{
    const auto name = uniqueName("lookup-present");
    PublishedService service(name, "_osc._udp", 9601);
    ASSERT_TRUE(waitUntil([&] { return contains(avahiBrowseNames("_osc._udp"), name); }, 10s));

    Lookups under(4, 1500ms);
    for (int i = 0; i < 3; ++i)
        under.add(uniqueName("lookup-absent"));
    under.add(name);
    EXPECT_EQ(under.lookups.running(), 0u) << "lookups start only when their owner says";
    under.lookups.start();
    EXPECT_EQ(under.lookups.running(), 4u);
    const auto start = Clock::now();
    ASSERT_TRUE(under.runUntil([&] { return under.found.count(name) != 0; }, 3s));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(under.found[name].port, 9601);

    // Three tries of 1.5 s each, then they are given up.
    EXPECT_TRUE(under.runUntil([&] { return under.lookups.running() + under.lookups.waiting() == 0; }, 6s))
        << "unanswered lookups outlived their tries";
    EXPECT_EQ(under.found.size(), 1u);
}

TEST_F(TargetLookup, WaitingLookupsStartAsSlotsFreeAndCancelledOnesNever)
{
    const auto first = uniqueName("lookup-first");
    const auto second = uniqueName("lookup-second");
    const auto cancelled = uniqueName("lookup-cancelled");
    PublishedService one(first, "_osc._udp", 9602);
    PublishedService two(second, "_osc._udp", 9603);
    PublishedService three(cancelled, "_osc._udp", 9604);
    ASSERT_TRUE(waitUntil([&] { return contains(avahiBrowseNames("_osc._udp"), cancelled); }, 10s));

    Lookups under(1);
    under.add(first);
    under.add(cancelled);
    under.add(second);
    under.add(second); // asked once
    under.lookups.start();
    EXPECT_EQ(under.lookups.running(), 1u);
    EXPECT_EQ(under.lookups.waiting(), 2u);
    under.lookups.cancel(cancelled);
    EXPECT_EQ(under.lookups.waiting(), 1u);
    ASSERT_TRUE(under.runUntil([&] { return under.found.size() == 2; }, 5s));
    EXPECT_EQ(under.found.count(cancelled), 0u);
    EXPECT_EQ(under.found[second].port, 9603);
}

} // namespace

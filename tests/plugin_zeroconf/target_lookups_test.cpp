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
// answering one beside them is found at once. Their later tries hold at
// most half the slots, so a service announced meanwhile starts at once.
TEST_F(TargetLookup, UnansweredLookupsHoldUpNoOther)
{
    const auto name = uniqueName("lookup-present");
    const auto later = uniqueName("lookup-later");
    PublishedService service(name, "_osc._udp", 9601);
    PublishedService laterService(later, "_osc._udp", 9605);
    ASSERT_TRUE(waitUntil([&] { return contains(avahiBrowseNames("_osc._udp"), later); }, 10s));

    Lookups under(4, 1500ms);
    for (int i = 0; i < 4; ++i)
        under.add(uniqueName("lookup-absent"));
    under.lookups.start();
    EXPECT_EQ(under.lookups.running(), 4u);
    under.add(name);
    EXPECT_EQ(under.lookups.running(), 4u) << "lookups start only when their owner says";
    // The present one waits for the first silent one's deadline, then is found at once.
    const auto start = Clock::now();
    ASSERT_TRUE(under.runUntil([&] { return under.found.count(name) != 0; }, 4s));
    EXPECT_LT(Clock::now() - start, 2500ms);
    EXPECT_EQ(under.found[name].port, 9601);

    // Their second tries (3 s each) run two at a time: the other slots stay free.
    EXPECT_TRUE(under.runUntil([&] { return under.lookups.running() == 2 && under.lookups.waiting() == 2; }, 2s))
        << under.lookups.running() << " running, " << under.lookups.waiting() << " waiting";
    under.add(later);
    under.lookups.start();
    EXPECT_EQ(under.lookups.running(), 3u) << "a fresh service did not find a free slot";
    ASSERT_TRUE(under.runUntil([&] { return under.found.count(later) != 0; }, 1s));
    EXPECT_EQ(under.found.size(), 2u);
}

// A lookup that goes unanswered is never given up while its service is
// browsed: after three tries it rests, then asks again, and finds a service
// that began to answer meanwhile.
TEST_F(TargetLookup, AServiceThatAnswersOnlyAfterItsTriesIsFoundAfterItsRest)
{
    const auto name = uniqueName("lookup-late");
    Lookups under(4, 200ms);
    under.add(name);
    under.lookups.start();
    ASSERT_EQ(under.lookups.running(), 1u);
    // Tries of 0.2, 0.4 and 0.8 s, then the rest (3 s).
    const auto start = Clock::now();
    ASSERT_TRUE(under.runUntil([&] { return under.lookups.running() == 0; }, 3s));
    EXPECT_GE(Clock::now() - start, 1300ms) << "fewer than three tries";
    EXPECT_EQ(under.lookups.waiting(), 1u) << "the lookup was given up";
    EXPECT_GT(under.lookups.msUntilNextDeadline(10000), 1000) << "a resting lookup must not keep its owner busy";

    PublishedService service(name, "_osc._udp", 9606);
    ASSERT_TRUE(waitUntil([&] { return contains(avahiBrowseNames("_osc._udp"), name); }, 10s));
    ASSERT_TRUE(under.runUntil([&] { return under.found.count(name) != 0; }, 10s))
        << "not found after its rest";
    EXPECT_EQ(under.found[name].port, 9606);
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

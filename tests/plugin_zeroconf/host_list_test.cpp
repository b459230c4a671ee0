// The bounded list of hosts of browsed services: which hosts are listed as
// services come and go, against the rule worked out afresh from the present
// hosts (the newest ones are listed), and the cases a user meets: a chosen
// host keeps its place, a host stays while a service of it does, waiting
// hosts are remembered up to a bound.
#include "framework/zeroconf/HostList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

using Zeroconf::HostList;

// Services "<host>#<n>" of hosts, announced in the order added.
struct Listing {
    explicit Listing(std::size_t listed, std::size_t waiting = 1000) : list(listed, waiting) {}

    HostList::Changes add(const std::string& host, const std::string& service = "a")
    {
        auto changes = list.add({host + "#" + service, host, 9000, 1, ++announced});
        apply(changes);
        return changes;
    }
    HostList::Changes remove(const std::string& host, const std::string& service = "a")
    {
        auto changes = list.remove(host + "#" + service);
        apply(changes);
        return changes;
    }
    // The list as its changes told it, checked against what the list says.
    void apply(const HostList::Changes& changes)
    {
        for (const auto& host : changes.unlisted)
            EXPECT_EQ(shown.erase(host), 1u) << host << " taken off but not listed";
        for (const auto& host : changes.listed)
            EXPECT_TRUE(shown.insert(host).second) << host << " listed twice";
        EXPECT_EQ(shown.size(), list.listedCount());
        for (const auto& host : shown)
            EXPECT_TRUE(list.isListed(host)) << host;
    }

    HostList list;
    std::uint64_t announced = 0;
    std::set<std::string> shown;
};

using Hosts = std::set<std::string>;

TEST(HostList, NewerHostsTakeTheOldestPlacesAndThoseWaitingComeBackAsPlacesFree)
{
    Listing listing(3);
    for (const char* host : { "a", "b", "c", "d", "e" })
        listing.add(host);
    EXPECT_EQ(listing.shown, (Hosts { "c", "d", "e" }));
    EXPECT_EQ(listing.list.waitingCount(), 2u);

    // A place frees: the newest waiting host takes it.
    auto changes = listing.remove("d");
    EXPECT_EQ(changes.unlisted, std::vector<std::string> { "d" });
    EXPECT_EQ(changes.listed, std::vector<std::string> { "b" });
    listing.remove("e");
    EXPECT_EQ(listing.shown, (Hosts { "a", "b", "c" }));
    EXPECT_EQ(listing.list.waitingCount(), 0u);
    // Waiting hosts that go are never listed.
    listing.add("f");
    listing.remove("a");
    EXPECT_EQ(listing.shown, (Hosts { "b", "c", "f" }));
}

TEST(HostList, AChosenHostKeepsItsPlaceAndNewerOnesTakeTheOthers)
{
    Listing listing(3);
    for (const char* host : { "chosen", "b", "c" })
        listing.add(host);
    listing.list.pin("chosen");
    for (const char* host : { "d", "e", "f", "g" })
        listing.add(host);
    EXPECT_EQ(listing.shown, (Hosts { "chosen", "f", "g" }));
    // Chosen otherwise: the host keeps its place until a newer host comes.
    listing.list.pin("g");
    EXPECT_EQ(listing.shown, (Hosts { "chosen", "f", "g" }));
    listing.add("h");
    EXPECT_EQ(listing.shown, (Hosts { "f", "g", "h" }));
    // The chosen host goes with its last service like any other.
    listing.remove("g");
    EXPECT_EQ(listing.shown, (Hosts { "e", "f", "h" }));
}

TEST(HostList, AHostStaysListedWhileAnyOfItsServicesIsPresent)
{
    Listing listing(2);
    listing.add("a", "1");
    listing.add("a", "2");
    listing.add("a", "2"); // the same service again: one service
    listing.add("b");
    EXPECT_EQ(listing.list.servicesOf("a").size(), 2u);
    listing.add("c"); // takes the place of a, the oldest
    EXPECT_EQ(listing.shown, (Hosts { "b", "c" }));
    listing.add("a", "3"); // a waiting host's further service: still waiting
    EXPECT_EQ(listing.list.servicesOf("a").size(), 3u);
    listing.remove("b");
    EXPECT_EQ(listing.shown, (Hosts { "a", "c" }));
    listing.remove("a", "1");
    listing.remove("a", "3");
    EXPECT_TRUE(listing.list.isListed("a"));
    ASSERT_EQ(listing.list.servicesOf("a").size(), 1u);
    EXPECT_EQ(listing.list.servicesOf("a")[0].key, "a#2");
    listing.remove("a", "2");
    EXPECT_FALSE(listing.list.isListed("a"));
    EXPECT_TRUE(listing.list.servicesOf("a").empty());
    EXPECT_TRUE(listing.remove("nobody").unlisted.empty());
}

// Escaped names are the hosts' identities: "dot\.ted" (one label) is not "dot.ted".
TEST(HostList, HostsThatReadTheSameAreTwoHosts)
{
    Listing listing(4);
    listing.add("dot\\.ted.local.");
    listing.add("dot.ted.local.");
    EXPECT_EQ(listing.shown, (Hosts { "dot\\.ted.local.", "dot.ted.local." }));
    listing.remove("dot.ted.local.");
    EXPECT_EQ(listing.shown, (Hosts { "dot\\.ted.local." }));
}

// A host announced before the listed ones but found after them (its
// lookup came late) does not push a newer one off.
TEST(HostList, AnOlderHostFoundLateWaits)
{
    Listing listing(2);
    auto& list = listing.list;
    listing.apply(list.add({ "old#a", "old", 9000, 1, 1 }));
    listing.apply(list.add({ "x#a", "x", 9000, 1, 5 }));
    listing.apply(list.add({ "y#a", "y", 9000, 1, 6 }));
    listing.apply(list.add({ "older#a", "older", 9000, 1, 0 }));
    EXPECT_EQ(listing.shown, (Hosts { "x", "y" }));
    EXPECT_EQ(list.waitingCount(), 2u);
}

// The list never remembers more than its bounds: the newest waiting hosts are kept.
TEST(HostList, WaitingHostsAreRememberedUpToABoundNewestKept)
{
    Listing listing(2, 3);
    for (int i = 0; i < 20; ++i)
        listing.add("h" + std::to_string(i));
    EXPECT_EQ(listing.shown, (Hosts { "h18", "h19" }));
    EXPECT_EQ(listing.list.waitingCount(), 3u);
    listing.remove("h18");
    listing.remove("h19");
    EXPECT_EQ(listing.shown, (Hosts { "h16", "h17" }));
    listing.remove("h16");
    listing.remove("h17");
    EXPECT_EQ(listing.shown, (Hosts { "h15" }));
    EXPECT_TRUE(listing.list.servicesOf("h14").empty()) << "forgotten beyond the bound";
    EXPECT_TRUE(listing.remove("h14").listed.empty());
}

// Random comings and goings: the listed hosts are always the newest
// `cap` of the present ones (worked out here by sorting), never more.
TEST(HostList, TheListedHostsAreTheNewestPresentOnes)
{
    constexpr std::size_t cap = 8;
    std::mt19937 random(20261218);
    for (int run = 0; run < 20; ++run) {
        Listing listing(cap);
        std::map<std::string, std::uint64_t> present; // host: announced
        for (int step = 0; step < 400; ++step) {
            auto const host = "h" + std::to_string(random() % 40);
            if (present.count(host) != 0) {
                listing.remove(host);
                present.erase(host);
            } else {
                listing.add(host);
                present[host] = listing.announced;
            }
            std::vector<std::pair<std::uint64_t, std::string>> byAge;
            for (const auto& [name, announced] : present)
                byAge.emplace_back(announced, name);
            std::sort(byAge.rbegin(), byAge.rend());
            Hosts newest;
            for (std::size_t i = 0; i < std::min(cap, byAge.size()); ++i)
                newest.insert(byAge[i].second);
            ASSERT_EQ(listing.shown, newest) << "run " << run << ", step " << step;
        }
    }
}

} // namespace

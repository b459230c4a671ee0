// The head-tracker list when more tracker hosts are announced than it
// shows: hosts beyond the cap wait and are listed as places free, newer
// hosts take the places of older ones nobody chose, and the chosen one
// stays. The crowds are announced through one avahi client, each service
// on a host of its own without an address; only this run's hosts are
// counted, so other trackers on the daemon do not disturb the tests.
#include "TrackerRig.h"
#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <chrono>
#include <iostream>
#include <map>

using ZEV::BreakoutView;

namespace {

using namespace breakout_test;
using Clock = std::chrono::steady_clock;
constexpr int kCap = BreakoutView::kMaxTrackerItems;

// Address-less tracker hosts "<stem>-<i>.local", one service each.
struct CrowdOfHosts {
    CrowdOfHosts(ServiceCrowd& crowd, char const* what, int count) : crowd(crowd), stem(uniqueName(what) + "-")
    {
        for (int i = 0; i < count; ++i) {
            auto const name = stem + std::to_string(i);
            int const service = crowd.add(name, "_osc._udp", 9800, kTrackerSubtype, name + ".local");
            EXPECT_GE(service, 0) << "avahi refused " << name;
            services[name + ".local"] = service;
        }
    }
    int listed(ZEV::ComboBox& combo) const { return enabledItemsStartingWith(combo, stem); }

    ServiceCrowd& crowd;
    std::string const stem;
    std::map<std::string, int> services; // by host name as shown
};

using TrackerCrowd = WithAvahi;

// 64 hosts fill the list; six newer ones take the places of the six
// oldest, which wait and are listed when the listed hosts go.
TEST_F(TrackerCrowd, HostsWaitingWhileTheListIsFullAreListedWhenPlacesFree)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowsing());
    auto& combo = view.getControlCombo();
    ServiceCrowd crowd;
    ASSERT_TRUE(crowd.connected());
    CrowdOfHosts first(crowd, "first", kCap);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return first.listed(combo) == kCap; }, 30000))
        << first.listed(combo) << " of " << kCap << " hosts listed";
    CrowdOfHosts later(crowd, "later", 6);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return later.listed(combo) == 6; }, 10000))
        << later.listed(combo) << " of 6 hosts newer than every listed one were listed";
    EXPECT_EQ(first.listed(combo), kCap - 6);
    EXPECT_LE(enabledTrackerItems(combo), kCap);

    // Every listed host of the run goes; those that wait are the first
    // ones whose items were disabled.
    std::vector<std::string> waited;
    for (auto* hosts : { &first, &later })
        for (auto const& [name, service] : hosts->services) {
            int const id = itemIdOf(combo, name);
            if (id != 0 && combo.isItemEnabled(id))
                crowd.withdraw(service);
            else
                waited.push_back(name);
        }
    ASSERT_EQ(waited.size(), 6u);
    auto const start = Clock::now();
    auto const allListed = [&] {
        for (auto const& name : waited)
            if (int const id = itemIdOf(combo, name); id == 0 || !combo.isItemEnabled(id))
                return false;
        return true;
    };
    ASSERT_TRUE(gui_test::pumpUntil(allListed, 10000))
        << "the hosts that waited were not listed within 10 s of the listed ones leaving";
    std::cout << "the six that waited were listed "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
              << " ms after the 64 listed ones were withdrawn\n";
    EXPECT_TRUE(gui_test::pumpUntil([&] { return first.listed(combo) == 6 && later.listed(combo) == 0; }, 10000))
        << first.listed(combo) << " and " << later.listed(combo) << " listed";
    EXPECT_LE(enabledTrackerItems(combo), kCap);
}

// 480 hosts without address first, then a real tracker: it is listed at
// once and can be chosen; hosts newer than it then take every other place
// but never the chosen one's.
TEST_F(TrackerCrowd, ARealTrackerAfterFourHundredEightyHostsIsListedAndStaysWhileChosen)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowsing());
    auto& combo = view.getControlCombo();
    ServiceCrowd crowd;
    ASSERT_TRUE(crowd.connected());
    int const crowdSize = 480;
    CrowdOfHosts earlier(crowd, "earlier", crowdSize);
    ASSERT_TRUE(waitUntil([&] { return crowd.established() >= crowdSize; }, 60s))
        << "avahi established " << crowd.established() << " of the " << crowdSize << " hosts";
    ASSERT_TRUE(gui_test::pumpUntil([&] { return earlier.listed(combo) == kCap; }, 30000))
        << earlier.listed(combo) << " of the " << crowdSize << " hosts listed";

    TrackerHost host;
    TrackerSocket tracker;
    auto const start = Clock::now();
    auto const announced = host.announce(tracker.port);
    auto const listed = [&] {
        int const id = itemIdOf(combo, host.shown());
        return id != 0 && combo.isItemEnabled(id);
    };
    ASSERT_TRUE(gui_test::pumpUntil(listed, 5000))
        << "a real tracker announced after " << crowdSize << " hosts without address was not listed within 5 s";
    std::cout << "the real tracker was listed "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() << " ms after "
              << crowdSize << " hosts without address\n";
    EXPECT_LE(enabledTrackerItems(combo), kCap);
    int const id = itemIdOf(combo, host.shown());
    combo.setSelectedId(id, juce::sendNotificationSync);
    ASSERT_NE(tracker.receive(3000).find("/zev/listener/subscribe"), std::string::npos);

    CrowdOfHosts newer(crowd, "newer", kCap + 6);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return newer.listed(combo) == kCap - 1; }, 30000))
        << newer.listed(combo) << " of the newer hosts listed; " << kCap - 1 << " places were theirs to take";
    EXPECT_EQ(combo.getSelectedId(), id);
    EXPECT_TRUE(combo.isItemEnabled(id)) << "the chosen tracker was taken off the list";
    EXPECT_EQ(itemIdOf(combo, host.shown()), id);
    EXPECT_EQ(enabledTrackerItems(combo), kCap);
    EXPECT_FALSE(view.getPlayer().isSendingOrientation());
    EXPECT_EQ(view.getStatusText(), "");
}

} // namespace

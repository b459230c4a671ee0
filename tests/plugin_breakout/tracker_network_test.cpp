// The head-tracker list on a noisy network: many services whose host has
// no address, hosts that come and go in numbers, names that need escapes,
// and a chosen tracker that cannot be reached.
#include "TrackerRig.h"
#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <chrono>
#include <cstdlib>
#include <set>

using ZEV::BreakoutView;

namespace {

using namespace breakout_test;
using Clock = std::chrono::steady_clock;

// Services on the address-less host: ZEV_NOISY_SERVICES, 60 by default
// (480 were measured too).
int noisyServiceCount()
{
    char const* setting = std::getenv("ZEV_NOISY_SERVICES");
    int const count = setting != nullptr ? std::atoi(setting) : 0;
    return count > 0 ? count : 60;
}

// Each name once, however many interfaces list it.
int countNamesStartingWith(std::vector<std::string> const& names, std::string const& stem)
{
    std::set<std::string> matching;
    for (auto const& name : names)
        if (name.rfind(stem, 0) == 0)
            matching.insert(name);
    return (int)matching.size();
}

using TrackerNetwork = WithAvahi;

TEST_F(TrackerNetwork, AGenuineTrackerIsListedAtOnceAmongServicesWithoutAddress)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowsing());
    auto& combo = view.getControlCombo();
    int const noisy = noisyServiceCount();
    auto const stem = uniqueName("noise");
    auto const nowhere = uniqueName("nowhere") + ".local";
    std::vector<std::unique_ptr<PublishedService>> noise;
    for (int i = 0; i < noisy; ++i)
        noise.push_back(std::make_unique<PublishedService>(stem + "-" + std::to_string(i), "_osc._udp", 9700,
                                                           kTrackerSubtype, nowhere));
    ASSERT_TRUE(waitUntil(
        [&] { return countNamesStartingWith(avahiBrowseNames(kTrackerSubtype[0]), stem) == noisy; }, 60s))
        << "avahi listed " << countNamesStartingWith(avahiBrowseNames(kTrackerSubtype[0]), stem) << " of the "
        << noisy << " services without address";
    // Present: the view has taken them in too (one host, one item, a source each).
    auto const known = [&] { return view.getSourceCountFor(itemIdOf(combo, juce::String(nowhere))); };
    ASSERT_TRUE(gui_test::pumpUntil([&] { return known() == noisy; }, noisy * 250))
        << "the view knows " << known() << " of the " << noisy << " services without address";

    TrackerHost host;
    TrackerSocket tracker;
    auto const start = Clock::now();
    auto const genuine = host.announce(tracker.port);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return itemIdOf(combo, host.shown()) != 0; }, 5000))
        << "the genuine tracker was not listed within 5 s among " << noisy << " services without address";
    std::cout << "listed after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() << " ms among "
              << noisy << " services without address\n";

    int const id = itemIdOf(combo, host.shown());
    ASSERT_NE(id, 0);
    combo.setSelectedId(id, juce::sendNotificationSync);
    EXPECT_NE(tracker.receive(3000).find("/zev/listener/subscribe"), std::string::npos);
}

// The list holds at most 64 hosts; hosts that went leave room for new ones.
TEST_F(TrackerNetwork, HostsThatWentMakeRoomForANewOne)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    auto const stem = juce::String(uniqueName("crowd"));
    int const crowd = BreakoutView::kMaxTrackerItems + 6;
    std::vector<std::unique_ptr<PublishedHost>> hosts;
    std::vector<std::unique_ptr<PublishedService>> services;
    for (int i = 0; i < crowd; ++i) {
        auto const name = (stem + "-" + juce::String(i)).toStdString();
        hosts.push_back(std::make_unique<PublishedHost>(name, "127.0.0.1"));
        services.push_back(std::make_unique<PublishedService>(name, "_osc._udp", 9800, kTrackerSubtype,
                                                              hosts.back()->hostName()));
    }
    ASSERT_TRUE(gui_test::pumpUntil(
        [&] { return enabledItemsStartingWith(combo, stem) == BreakoutView::kMaxTrackerItems; }, 30000))
        << enabledItemsStartingWith(combo, stem) << " hosts listed";
    services.clear();
    hosts.clear();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return enabledItemsStartingWith(combo, stem) == 0; }, 30000))
        << enabledItemsStartingWith(combo, stem) << " hosts still listed after all went";

    TrackerHost host;
    TrackerSocket tracker;
    auto const newcomer = host.announce(tracker.port);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return itemIdOf(combo, host.shown()) != 0; }, 10000))
        << "a new host was not listed after " << crowd << " came and went";
    EXPECT_LE(combo.getNumItems(), 1 + BreakoutView::kMaxTrackerItems);
    combo.setSelectedId(itemIdOf(combo, host.shown()), juce::sendNotificationSync);
    EXPECT_NE(tracker.receive(3000).find("/zev/listener/subscribe"), std::string::npos);
}

TEST_F(TrackerNetwork, HostNamesAreShownUnescaped)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    // "ünicode-å-<run>.local", which DNS-SD hands over as "\195\188nicode-\195\165-<run>.local.".
    auto const name = "\xc3\xbcnicode-\xc3\xa5-" + uniqueName("x");
    PublishedHost host(name, "127.0.0.1");
    TrackerSocket tracker;
    PublishedService service(uniqueName("tracker"), "_osc._udp", tracker.port, kTrackerSubtype, host.hostName());
    auto const shown = juce::String::fromUTF8(host.hostName().c_str());
    ASSERT_TRUE(gui_test::pumpUntil([&] { return itemIdOf(combo, shown) != 0; }, 10000))
        << "not listed as " << shown;
    combo.setSelectedId(itemIdOf(combo, shown), juce::sendNotificationSync);
    EXPECT_NE(tracker.receive(3000).find("/zev/listener/subscribe"), std::string::npos);
}

// "dot\.ted-<run>.local" (one label with a dot) and "dot.ted-<run>.local"
// (two labels) are two hosts that read the same: two items, and choosing
// either subscribes to its own tracker.
TEST_F(TrackerNetwork, TwoHostsThatReadTheSameAreTwoItemsEachChoosingItsOwn)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    auto const run = uniqueName("ted");
    PublishedHost oneLabel("dot\\.ted-" + run, "127.0.0.1");
    PublishedHost twoLabels("dot.ted-" + run, "127.0.0.1");
    TrackerSocket trackers[2];
    PublishedService first(uniqueName("tracker"), "_osc._udp", trackers[0].port, kTrackerSubtype, oneLabel.hostName());
    PublishedService second(uniqueName("tracker"), "_osc._udp", trackers[1].port, kTrackerSubtype,
                            twoLabels.hostName());
    auto const shown = juce::String("dot.ted-" + run + ".local");
    auto const itemsShown = [&] {
        std::vector<int> ids;
        for (int index = 1; index < combo.getNumItems(); ++index)
            if (combo.getItemText(index) == shown && combo.isItemEnabled(index + 1))
                ids.push_back(index + 1);
        return ids;
    };
    ASSERT_TRUE(gui_test::pumpUntil([&] { return itemsShown().size() == 2; }, 10000))
        << itemsShown().size() << " items read " << shown;

    // Whichever tracker the first item subscribes to, the second subscribes to the other.
    auto const ids = itemsShown();
    combo.setSelectedId(ids[0], juce::sendNotificationSync);
    int const firstChosen = whichIsSubscribedTo(trackers, 3000);
    ASSERT_GE(firstChosen, 0) << "choosing the first item subscribed to neither tracker";
    auto& other = trackers[1 - firstChosen];
    combo.setSelectedId(ids[1], juce::sendNotificationSync);
    EXPECT_NE(other.receive(3000).find("/zev/listener/subscribe"), std::string::npos)
        << "choosing the second item did not subscribe to the second host's tracker";
}

// A tracker whose host has no address is listed; choosing it says so in
// the view and hands the orientation back to the mouse.
TEST_F(TrackerNetwork, ChoosingAnUnreachableTrackerShowsWhy)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    auto const nowhere = uniqueName("unreachable") + ".local";
    PublishedService service(uniqueName("tracker"), "_osc._udp", 9900, kTrackerSubtype, nowhere);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return itemIdOf(combo, nowhere) != 0; }, 10000));
    EXPECT_EQ(view.getStatusText(), "");
    combo.setSelectedId(itemIdOf(combo, nowhere), juce::sendNotificationSync);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return view.getStatusText().isNotEmpty(); }, 5000))
        << "no failure shown";
    EXPECT_EQ(view.getStatusText(), "Cannot reach " + juce::String(nowhere));
    EXPECT_EQ(combo.getSelectedId(), 1);
    EXPECT_TRUE(view.getPlayer().isSendingOrientation());
}

} // namespace

// A socket that hangs up without data must not be waited on again: poll
// would return at once, every time.
TEST(BrowseSocket, AHangUpWithoutDataIsBrokenNotIdle)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pollfd waitFor { ends[0], POLLIN, 0 };
    ASSERT_EQ(poll(&waitFor, 1, 0), 0);
    EXPECT_EQ(ZEV::browseSocketState(waitFor.revents), ZEV::BrowseSocket::Idle);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    ASSERT_EQ(poll(&waitFor, 1, 0), 1);
    EXPECT_EQ(ZEV::browseSocketState(waitFor.revents), ZEV::BrowseSocket::Readable);
    char byte;
    ASSERT_EQ(read(ends[0], &byte, 1), 1);
    close(ends[1]);
    ASSERT_EQ(poll(&waitFor, 1, 0), 1);
    EXPECT_EQ(ZEV::browseSocketState(waitFor.revents), ZEV::BrowseSocket::Broken);
    close(ends[0]);
    waitFor.fd = ends[0]; // closed: POLLNVAL
    ASSERT_EQ(poll(&waitFor, 1, 0), 1);
    EXPECT_EQ(ZEV::browseSocketState(waitFor.revents), ZEV::BrowseSocket::Broken);
}

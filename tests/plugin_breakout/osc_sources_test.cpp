// Head trackers announced over DNS-SD become items of the view's
// head-tracking source combo; choosing one makes the shell subscribe to it.
// avahi-publish-service announces the trackers on hosts that
// avahi-publish-address puts at 127.0.0.1; a UDP socket there plays the
// tracker that receives the subscription.
#include "TrackerRig.h"
#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <chrono>

using ZEV::BreakoutView;

namespace {

using namespace breakout_test;
using Clock = std::chrono::steady_clock;

using TrackerSources = WithAvahi;

TEST_F(TrackerSources, ChoosingAFoundTrackerSubscribesToIt)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowsing());
    auto& combo = view.getControlCombo();
    TrackerSocket tracker;
    TrackerHost host;
    auto const announced = host.announce(tracker.port);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return itemIdOf(combo, host.shown()) != 0; }, 10000))
        << "the tracker's host was never listed";
    int const id = itemIdOf(combo, host.shown());
    EXPECT_EQ(combo.getItemText(0), "Mouse");
    EXPECT_GE(id, 2);
    EXPECT_EQ(view.getPortFor(id), tracker.port);

    combo.setSelectedId(id, juce::sendNotificationSync);
    auto const datagram = tracker.receive(3000);
    ASSERT_NE(datagram.find("/zev/listener/subscribe"), std::string::npos);
    EXPECT_EQ(firstInt(datagram), 4000);
    EXPECT_FALSE(view.getPlayer().isSendingOrientation());
    EXPECT_EQ(view.getPlayer().getShellClient().getOrientationSourceType(),
              ZEV::PluginShell::OrientationSourceType::Osc);
    EXPECT_EQ(view.getStatusText(), "");

    combo.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_TRUE(view.getPlayer().isSendingOrientation());
    EXPECT_EQ(view.getPlayer().getShellClient().getOrientationSourceType(),
              ZEV::PluginShell::OrientationSourceType::Video);
}

// Two trackers on one host share its item; the chosen item stays while
// either is announced (withdrawing the one subscribed to subscribes to the
// other) and comes back when a tracker of the host returns.
TEST_F(TrackerSources, AHostIsListedWhileAnyOfItsTrackersIsAnnounced)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    TrackerHost host;
    TrackerSocket trackers[2];
    std::unique_ptr<PublishedService> announced[2] = { host.announce(trackers[0].port),
                                                       host.announce(trackers[1].port) };
    auto const known = [&] { return view.getSourceCountFor(itemIdOf(combo, host.shown())); };
    ASSERT_TRUE(gui_test::pumpUntil([&] { return known() == 2; }, 10000))
        << "both trackers of the host were never known (" << known() << ")";
    int const id = itemIdOf(combo, host.shown());
    ASSERT_GE(id, 2);
    int items = 0; // two trackers on one host: one item
    for (int index = 0; index < combo.getNumItems(); ++index)
        items += combo.getItemText(index) == host.shown() ? 1 : 0;
    EXPECT_EQ(items, 1);

    combo.setSelectedId(id, juce::sendNotificationSync);
    int const used = whichIsSubscribedTo(trackers, 3000);
    ASSERT_GE(used, 0) << "choosing the host subscribed to neither of its trackers";
    announced[used].reset();
    EXPECT_NE(trackers[1 - used].receive(5000).find("/zev/listener/subscribe"), std::string::npos)
        << "the other tracker of the chosen host was not subscribed to when the first was withdrawn";
    EXPECT_EQ(combo.getSelectedId(), id);
    EXPECT_TRUE(combo.isItemEnabled(id));
    EXPECT_EQ(view.getPortFor(id), trackers[1 - used].port);

    announced[1 - used].reset();
    EXPECT_TRUE(gui_test::pumpUntil([&] { return listedItemOf(combo, host.shown()) == 0; }, 10000));
    EXPECT_TRUE(gui_test::pumpUntil([&] { return combo.getSelectedId() == 0; }));

    // Back again (in its old item unless another host took that meanwhile).
    announced[0] = host.announce(trackers[0].port);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return listedItemOf(combo, host.shown()) != 0; }, 10000));
}

// Trackers that come and go while nothing is chosen never keep a later one
// from being found.
TEST_F(TrackerSources, ManyComingAndGoingLeaveRoomForTheNextTracker)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    TrackerHost host;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<PublishedService>> batch;
        for (int i = 0; i < 10; ++i)
            batch.push_back(host.announce((unsigned short)(9200 + i)));
        auto const known = [&] { return view.getSourceCountFor(itemIdOf(combo, host.shown())); };
        ASSERT_TRUE(gui_test::pumpUntil([&] { return known() == 10; }, 10000))
            << "round " << round << ": " << known() << " of 10 known";
        batch.clear();
        ASSERT_TRUE(gui_test::pumpUntil([&] { return listedItemOf(combo, host.shown()) == 0; }, 10000));
        ASSERT_EQ(known(), 0);
    }
    TrackerSocket tracker;
    auto const last = host.announce(tracker.port);
    int id = 0;
    ASSERT_TRUE(gui_test::pumpUntil([&] { return (id = listedItemOf(combo, host.shown())) != 0; }, 10000));
    combo.setSelectedId(id, juce::sendNotificationSync);
    auto const datagram = tracker.receive(3000);
    EXPECT_NE(datagram.find("/zev/listener/subscribe"), std::string::npos);
}

TEST_F(TrackerSources, BrowseThreadStopsQuickly)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowseThreadRunning());
    // A fixed time on purpose: the thread is let into its wait on the
    // daemon, so the stop below has a real wait to cut short.
    gui_test::pump(100);
    auto const start = Clock::now();
    view.stopBrowsing();
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(TrackerChoice, AHostWithoutKnownEntryFallsBackToMouse)
{
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    BreakoutView view;
    auto& combo = view.getControlCombo();
    combo.addItem("nowhere.local", 2);
    combo.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(combo.getSelectedId(), 1);
    EXPECT_TRUE(view.getPlayer().isSendingOrientation());
    EXPECT_EQ(view.getPlayer().getShellClient().getOrientationSourceType(),
              ZEV::PluginShell::OrientationSourceType::Video);
    EXPECT_EQ(view.getPortFor(2), 65535);
}

} // namespace

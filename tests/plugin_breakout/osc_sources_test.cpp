// Head trackers announced over DNS-SD become items of the view's
// head-tracking source combo; choosing one makes the shell subscribe to it.
// avahi-publish-service announces the trackers, a UDP socket on 127.0.0.1
// plays the tracker that receives the subscription.
#include "DnsSdPeers.h"
#include "plugin_widgets/gui_test_support.h"
#include "spatialiser/SharedGlRenderer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ZEV::BreakoutView;

namespace {

using namespace DnsSdTest;
using Clock = std::chrono::steady_clock;
const std::vector<std::string> kTrackerSubtype { "_orvanix-orientation._sub._osc._udp" };

// A tracker's UDP port on 127.0.0.1 that records what arrives.
class TrackerSocket {
public:
    TrackerSocket()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        socklen_t length = sizeof(address);
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
    }
    ~TrackerSocket() { close(fd); }

    // The next datagram within the time, pumping the message loop; empty when none.
    std::string receive(int milliseconds)
    {
        std::string datagram;
        gui_test::pumpUntil(
            [&] {
                pollfd waitFor { fd, POLLIN, 0 };
                if (poll(&waitFor, 1, 0) <= 0)
                    return false;
                char buffer[2048];
                auto const n = recv(fd, buffer, sizeof(buffer), 0);
                if (n > 0)
                    datagram.assign(buffer, (size_t)n);
                return n > 0;
            },
            milliseconds);
        return datagram;
    }

    int fd = -1;
    unsigned short port = 0;
};

// The OSC int32 after the type tags of a message ",ii".
int firstInt(std::string const& datagram)
{
    auto const tags = datagram.find(",ii");
    if (tags == std::string::npos || tags + 8 > datagram.size())
        return -1;
    auto const* b = reinterpret_cast<unsigned char const*>(datagram.data() + tags + 4);
    return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

int itemIdOf(ZEV::ComboBox& combo, juce::String const& text)
{
    for (int id = 1; id <= combo.getNumItems(); ++id)
        if (combo.getItemText(combo.indexOfItemId(id)) == text)
            return id;
    return 0;
}

using TrackerSources = PrivateAvahi;

TEST_F(TrackerSources, ChoosingAFoundTrackerSubscribesToIt)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowsing());
    auto& combo = view.getControlCombo();
    TrackerSocket tracker;
    PublishedService announced(uniqueName("tracker"), "_osc._udp", tracker.port, kTrackerSubtype);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return combo.getNumItems() == 2; }, 10000));
    EXPECT_EQ(combo.getItemText(0), "Mouse");
    EXPECT_TRUE(combo.getItemText(1).endsWith(".local.")) << combo.getItemText(1);
    EXPECT_EQ(view.getPortFor(combo.getItemText(1)), tracker.port);

    combo.setSelectedId(2, juce::sendNotificationSync);
    auto const datagram = tracker.receive(3000);
    ASSERT_NE(datagram.find("/zev/listener/subscribe"), std::string::npos);
    EXPECT_EQ(firstInt(datagram), 4000);
    EXPECT_FALSE(view.getPlayer().isSendingOrientation());
    EXPECT_EQ(view.getPlayer().getShellClient().getOrientationSourceType(),
              ZEV::PluginShell::OrientationSourceType::Osc);

    combo.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_TRUE(view.getPlayer().isSendingOrientation());
    EXPECT_EQ(view.getPlayer().getShellClient().getOrientationSourceType(),
              ZEV::PluginShell::OrientationSourceType::Video);
}

TEST_F(TrackerSources, HostItemsAreSharedDisabledAndEnabledAgain)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    auto const name = uniqueName("tracker-back");
    auto first = std::make_unique<PublishedService>(name, "_osc._udp", 9101, kTrackerSubtype);
    PublishedService second(uniqueName("tracker-two"), "_osc._udp", 9102, kTrackerSubtype);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return combo.getNumItems() == 2; }, 10000));
    gui_test::pump(500);
    EXPECT_EQ(combo.getNumItems(), 2); // two trackers on one host: one item
    auto const host = combo.getItemText(1);
    int const id = itemIdOf(combo, host);
    ASSERT_EQ(id, 2);

    // Both are known; withdrawing either disables the host's item.
    combo.setSelectedId(id, juce::sendNotificationSync);
    first.reset();
    EXPECT_TRUE(gui_test::pumpUntil([&] { return !combo.isItemEnabled(id); }, 10000));
    EXPECT_TRUE(gui_test::pumpUntil([&] { return combo.getSelectedId() == 0; }));

    first = std::make_unique<PublishedService>(name, "_osc._udp", 9101, kTrackerSubtype);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return combo.isItemEnabled(id); }, 10000));
    EXPECT_EQ(combo.getNumItems(), 2);
}

// Commands are drained as they come, so trackers that come and go while
// nothing is chosen never keep a later one from being found.
TEST_F(TrackerSources, ManyComingAndGoingLeaveRoomForTheNextTracker)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<PublishedService>> batch;
        for (int i = 0; i < 10; ++i)
            batch.push_back(std::make_unique<PublishedService>(uniqueName("tracker-batch"), "_osc._udp",
                                                               9200 + i, kTrackerSubtype));
        ASSERT_TRUE(gui_test::pumpUntil([&] { return combo.getNumItems() == 2 && combo.isItemEnabled(2); },
                                        10000));
        gui_test::pump(300);
        batch.clear();
        ASSERT_TRUE(gui_test::pumpUntil([&] { return !combo.isItemEnabled(2); }, 10000));
        gui_test::pump(300);
    }
    TrackerSocket tracker;
    PublishedService last(uniqueName("tracker-last"), "_osc._udp", tracker.port, kTrackerSubtype);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return combo.isItemEnabled(2); }, 10000));
    combo.setSelectedId(2, juce::sendNotificationSync);
    auto const datagram = tracker.receive(3000);
    EXPECT_NE(datagram.find("/zev/listener/subscribe"), std::string::npos);
}

TEST_F(TrackerSources, BrowseThreadStopsQuickly)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowseThreadRunning());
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
    combo.addItem("nowhere.local.", 2);
    combo.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(combo.getSelectedId(), 1);
    EXPECT_TRUE(view.getPlayer().isSendingOrientation());
    EXPECT_EQ(view.getPlayer().getShellClient().getOrientationSourceType(),
              ZEV::PluginShell::OrientationSourceType::Video);
    EXPECT_EQ(view.getPortFor("nowhere.local."), 65535);
}

} // namespace

// A head tracker written with liblo (Debian's python3-liblo), announced by
// avahi-publish-service, found by the view's browsing, chosen in the combo:
// the shell subscribes to it at the address found and the player's camera
// follows what it sends.
#include "DnsSdPeers.h"
#include "on_screen.h"
#include "spatialiser/SharedGlRenderer.h"

#include <glm/gtc/quaternion.hpp>

#include <chrono>
#include <cmath>

using ZEV::BreakoutView;
using namespace breakout_test;

namespace {

using namespace DnsSdTest;
using Clock = std::chrono::steady_clock;
const std::vector<std::string> kTrackerSubtype { "_orvanix-orientation._sub._osc._udp" };

// head_tracker.py as a child process; it logs its port and each subscription.
class HeadTracker {
public:
    explicit HeadTracker(glm::quat q)
    {
        log = juce::File::createTempFile(".log");
        juce::StringArray const args { "/usr/bin/python3", ZEV_HEAD_TRACKER_PY, log.getFullPathName(),
                                       juce::String(q.x), juce::String(q.y), juce::String(q.z), juce::String(q.w) };
        EXPECT_TRUE(process.start(args, 0));
        EXPECT_TRUE(gui_test::pumpUntil([&] { return log.loadFileAsString().startsWith("port "); }, 5000));
        port = log.loadFileAsString().fromFirstOccurrenceOf("port ", false, false).getIntValue();
    }
    ~HeadTracker()
    {
        (void)process.kill();
        (void)log.deleteFile();
    }
    // "subscribe PERIOD REPLY_PORT SENDER_HOST", empty before the first one.
    juce::String subscription() const
    {
        juce::StringArray lines;
        lines.addLines(log.loadFileAsString());
        for (auto const& line : lines)
            if (line.startsWith("subscribe "))
                return line;
        return {};
    }

    int port = 0;

private:
    juce::File log;
    juce::ChildProcess process;
};

using TrackerEndToEnd = PrivateAvahi;

TEST_F(TrackerEndToEnd, ChosenTrackerIsSubscribedAtItsAddressAndTheCameraFollows)
{
    BreakoutView view;
    putOnScreen(view, 1000, 700);
    auto& player = view.getPlayer();
    ASSERT_TRUE(waitForGl(player));
    auto const sent = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    HeadTracker tracker(sent);
    ASSERT_GT(tracker.port, 0);
    PublishedService announced(uniqueName("liblo-tracker"), "_osc._udp", tracker.port, kTrackerSubtype);

    auto& combo = view.getControlCombo();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return combo.getNumItems() == 2; }, 10000));
    EXPECT_TRUE(combo.getItemText(1).endsWith(".local.")) << combo.getItemText(1);
    EXPECT_EQ(tracker.subscription(), juce::String());

    combo.setSelectedId(2, juce::sendNotificationSync);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return tracker.subscription().isNotEmpty(); }, 5000));
    auto const words = juce::StringArray::fromTokens(tracker.subscription(), " ", "");
    ASSERT_EQ(words.size(), 4) << tracker.subscription();
    EXPECT_EQ(words[1], "4000");
    EXPECT_EQ(words[3], "127.0.0.1");

    // The camera takes (x, y, -z, -w) of what the tracker sends.
    auto const follows = [&] {
        auto const q = player.getCameraRotation();
        return std::abs(q.x - sent.x) < 1e-4f && std::abs(q.y - sent.y) < 1e-4f && std::abs(q.z + sent.z) < 1e-4f
            && std::abs(q.w + sent.w) < 1e-4f;
    };
    EXPECT_TRUE(gui_test::pumpUntil(follows, 5000))
        << player.getCameraRotation().x << " " << player.getCameraRotation().y << " "
        << player.getCameraRotation().z << " " << player.getCameraRotation().w;
    // Following, drags do not turn it.
    EXPECT_FALSE(player.isSendingOrientation());
}

TEST_F(TrackerEndToEnd, AfterThirtyCameAndWentANewTrackerIsSubscribedAtItsPort)
{
    BreakoutView view;
    auto& combo = view.getControlCombo();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<PublishedService>> batch;
        for (int i = 0; i < 10; ++i)
            batch.push_back(std::make_unique<PublishedService>(uniqueName("liblo-batch"), "_osc._udp", 9400 + i,
                                                               kTrackerSubtype));
        ASSERT_TRUE(gui_test::pumpUntil([&] { return combo.getNumItems() == 2 && combo.isItemEnabled(2); }, 10000));
        gui_test::pump(300);
        batch.clear();
        ASSERT_TRUE(gui_test::pumpUntil([&] { return !combo.isItemEnabled(2); }, 10000));
        gui_test::pump(300);
    }
    HeadTracker tracker(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    PublishedService last(uniqueName("liblo-last"), "_osc._udp", tracker.port, kTrackerSubtype);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return combo.isItemEnabled(2); }, 10000));
    EXPECT_EQ(view.getPortFor(combo.getItemText(1)), tracker.port);
    combo.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return tracker.subscription().isNotEmpty(); }, 5000));
}

// A service on a host with no address: the browse thread waits in the
// address query, and still stops at once.
TEST_F(TrackerEndToEnd, BrowseThreadStopsQuicklyWhileAnAddressQueryWaits)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowseThreadRunning());
    auto const host = uniqueName("no-address");
    PublishedService nowhere(uniqueName("liblo-nowhere"), "_osc._udp", 9500, kTrackerSubtype, host + ".local");
    gui_test::pump(700);
    auto const start = Clock::now();
    view.stopBrowsing();
    EXPECT_LT(Clock::now() - start, 1s);
    auto& combo = view.getControlCombo();
    for (int index = 0; index < combo.getNumItems(); ++index)
        EXPECT_FALSE(combo.getItemText(index).startsWith(host)); // no address: not listed
}

} // namespace

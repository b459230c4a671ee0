// A head tracker written with liblo (Debian's python3-liblo), announced by
// avahi-publish-service, found by the view's browsing, chosen in the combo:
// the shell subscribes to it at the address found and the player's camera
// follows what it sends.
#include "TrackerRig.h"
#include "on_screen.h"
#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <glm/gtc/quaternion.hpp>

#include <chrono>
#include <cmath>

using ZEV::BreakoutView;
using namespace breakout_test;

namespace {

using Clock = std::chrono::steady_clock;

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

using TrackerEndToEnd = WithAvahi;

TEST_F(TrackerEndToEnd, ChosenTrackerIsSubscribedAtItsAddressAndTheCameraFollows)
{
    BreakoutView view;
    putOnScreen(view, 1000, 700);
    auto& player = view.getPlayer();
    ASSERT_TRUE(waitForGl(player));
    auto const sent = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    HeadTracker tracker(sent);
    ASSERT_GT(tracker.port, 0);
    TrackerHost host;
    auto const announced = host.announce((unsigned short)tracker.port);

    auto& combo = view.getControlCombo();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return itemIdOf(combo, host.shown()) != 0; }, 10000));
    EXPECT_EQ(tracker.subscription(), juce::String());

    combo.setSelectedId(itemIdOf(combo, host.shown()), juce::sendNotificationSync);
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
    TrackerHost host;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<PublishedService>> batch;
        for (int i = 0; i < 10; ++i)
            batch.push_back(host.announce((unsigned short)(9400 + i)));
        auto const known = [&] { return view.getSourceCountFor(itemIdOf(combo, host.shown())); };
        ASSERT_TRUE(gui_test::pumpUntil([&] { return known() == 10; }, 10000))
            << "round " << round << ": " << known() << " of 10 known";
        batch.clear();
        ASSERT_TRUE(gui_test::pumpUntil([&] { return known() == 0; }, 10000));
    }
    HeadTracker tracker(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto const last = host.announce((unsigned short)tracker.port);
    int id = 0;
    ASSERT_TRUE(gui_test::pumpUntil([&] { return (id = listedItemOf(combo, host.shown())) != 0; }, 10000));
    EXPECT_EQ(view.getPortFor(id), tracker.port);
    combo.setSelectedId(id, juce::sendNotificationSync);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return tracker.subscription().isNotEmpty(); }, 5000));
}

// A service on a host with no address: the browse thread has it to look
// up, and still stops at once.
TEST_F(TrackerEndToEnd, BrowseThreadStopsQuicklyWhileAServiceWithoutAddressIsAround)
{
    BreakoutView view;
    ASSERT_TRUE(view.isBrowseThreadRunning());
    auto const host = uniqueName("no-address");
    PublishedService nowhere(uniqueName("liblo-nowhere"), "_osc._udp", 9500, kTrackerSubtype, host + ".local");
    gui_test::pump(700);
    auto const start = Clock::now();
    view.stopBrowsing();
    EXPECT_LT(Clock::now() - start, 1s);
}

} // namespace

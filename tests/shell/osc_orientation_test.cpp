// Head tracking through the shell: setListenToOsc subscribes to a tracker,
// whose messages then drive the listener orientation of every client.
#include "OscTestSupport.h"
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <oscpack/osc/OscReceivedElements.h>

#include <cmath>
#include <thread>

using namespace OscTest;

namespace {

using ZEV::PluginShell;
using ZEV::PluginShellClient;
using ZEV::ZvQuat;
using Source = PluginShell::OrientationSourceType;

// Plays a head tracker on the loopback interface and watches the listener orientation change. In
// the network tests a client subscribes, the peer learns the listener's port from that
// subscription, and quaternions are sent back to it. The last test skips the network and hands a
// message straight to the shell. Source type and orientation live in the process-wide shell, so
// tests that rely on a known orientation set it first.
bool sameQuat(ZvQuat a, ZvQuat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Waits for the listener's subscription at the peer; the listener's port.
int expectSubscription(UdpPeer const& tracker)
{
    auto const datagram = tracker.receive(3000ms);
    if (!datagram) {
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and port 0 returned.
        ADD_FAILURE() << "no subscription";
        return 0;
    }
    // The oscpack objects point into the datagram's bytes without copying them, so the datagram
    // must outlive the message.
    osc::ReceivedMessage const m(osc::ReceivedPacket(datagram->bytes.data(), int(datagram->bytes.size())));
    EXPECT_STREQ(m.AddressPattern(), "/zev/listener/subscribe");
    osc::int32 period = 0;
    osc::int32 replyPort = 0;
    // Extraction throws on a missing or wrongly typed argument, and EndMessage throws if any are
    // left over, so exactly two integers are accepted.
    m.ArgumentStream() >> period >> replyPort >> osc::EndMessage;
    EXPECT_EQ(period, 4000);
    EXPECT_EQ(replyPort, datagram->fromPort);
    return datagram->fromPort;
}

void sendQuat(UdpPeer const& tracker, int port, ZvQuat q)
{
    OscMessage m;
    m.stream << osc::BeginMessage("/zev/listener/unityquat") << q.x << q.y << q.z << q.w << osc::EndMessage;
    tracker.sendTo(port, m.stream);
}

// Long enough for a datagram on loopback to be handled if anything listens.
void settle() { std::this_thread::sleep_for(200ms); }

// An independent python3-liblo tracker sends good messages mixed with bad ones (a quaternion of three values,
// a pitch with no value or two, an int inside a quaternion, a NaN yaw, an unknown address "yaw"): the bad
// ones are reported or dropped, and the good ones still turn the listener.
TEST(ShellOscOrientation, LibloTrackerDrivesTheOrientation)
{
    PluginShellClient client(PluginShell::get());
    client.setListenerQuat({ 0, 0, 0, 0 });
    ChildProcess tracker({ "/usr/bin/python3", peerScript("tracker.py") });
    // The script prints its port first, and there is nothing to subscribe to until that line has
    // been read.
    auto const portLine = tracker.readLine(10000ms);
    ASSERT_TRUE(portLine);

    testing::internal::CaptureStdout();
    client.setListenToOsc("127.0.0.1", static_cast<unsigned short>(std::stoi(*portLine)));
    EXPECT_EQ(client.getOrientationSourceType(), Source::Osc);
    auto const subscription = tracker.readLine(5000ms);
    auto const sent = tracker.readLine(5000ms);
    // The last message sets roll 5 on top of yaw 30.
    bool const arrived = OscTest::waitUntil([&] { return std::abs(client.getListenerRoll() - 5.0f) < 1e-3f; }, 5000ms);
    // Subscription and capture both end before the first ASSERT that follows, because a failing
    // ASSERT leaves the test at once and would carry them into later tests.
    client.unsubscribeOrientation();
    std::string const printed = testing::internal::GetCapturedStdout();

    ASSERT_TRUE(subscription);
    auto const words = split(*subscription);
    // After the first word come the type tags, the period, the reply port and the port the
    // datagram came from.
    ASSERT_EQ(words.size(), 5u) << *subscription;
    EXPECT_EQ(words[1], "ii");
    EXPECT_EQ(words[2], "4000");
    EXPECT_EQ(words[3], words[4]) << "reply port is the listener's own port";
    EXPECT_EQ(sent, std::string("sent"));
    EXPECT_EQ(tracker.wait(), 0);
    ASSERT_TRUE(arrived);
    EXPECT_NEAR(client.getListenerRoll(), 5.0f, 1e-3f);
    EXPECT_NEAR(client.getListenerPitch(), 0.0f, 2e-3f);
    EXPECT_NEAR(client.getListenerYaw(), 30.0f, 2e-3f);
    // The comparison is exact, so order counts and a bad message without a line here, such as the
    // NaN yaw, must be dropped silently.
    EXPECT_EQ(printed,
        "error while parsing message: /zev/listener/p: missing argument\n"
        "error while parsing message: /zev/listener/p: too many arguments\n"
        "error while parsing message: /zev/listener/unityquat: wrong argument type\n");
}

TEST(ShellOscOrientation, SecondTrackerReplacesTheFirst)
{
    PluginShellClient client(PluginShell::get());
    client.setListenerQuat({ 0, 0, 0, 0 });
    UdpPeer first;
    UdpPeer second;
    client.setListenToOsc("127.0.0.1", static_cast<unsigned short>(first.port()));
    int const firstListener = expectSubscription(first);
    // A host name this time, so resolving is covered as well as a numeric address.
    client.setListenToOsc("localhost", static_cast<unsigned short>(second.port()));
    int const secondListener = expectSubscription(second);

    // Goes to the port of the replaced listener. The value differs from the stored zeros, so it
    // would show if anything still handled it.
    sendQuat(first, firstListener, { 1, 0, 0, 0 });
    settle();
    EXPECT_TRUE(sameQuat(client.getListenerQuat(), { 0, 0, 0, 0 })) << "the first tracker is still followed";

    sendQuat(second, secondListener, { 0, 0, 0, 1 });
    EXPECT_TRUE(OscTest::waitUntil([&] { return sameQuat(client.getListenerQuat(), { 0, 0, 0, 1 }); }, 3000ms));
}

TEST(ShellOscOrientation, SourceTypeKeepsOrEndsTheSubscription)
{
    PluginShellClient client(PluginShell::get());
    UdpPeer tracker;
    client.setListenToOsc("127.0.0.1", static_cast<unsigned short>(tracker.port()));
    int const listener = expectSubscription(tracker);

    // Setting the type it already has keeps the listener.
    client.setOrientationSourceType(Source::Osc);
    // Its length is exactly one, 4 times 0.25, so normalising leaves the components unchanged and
    // exact comparison works.
    sendQuat(tracker, listener, { 0.5f, 0.5f, 0.5f, 0.5f });
    EXPECT_TRUE(OscTest::waitUntil([&] { return sameQuat(client.getListenerQuat(), { 0.5f, 0.5f, 0.5f, 0.5f }); }, 3000ms));

    // Any other source ends it; switching back does not bring it back.
    client.setOrientationSourceType(Source::Parameters);
    EXPECT_EQ(client.getOrientationSourceType(), Source::Parameters);
    client.setOrientationSourceType(Source::Osc);
    // The source is Osc again, so the type alone would not stop this message; it has no effect
    // because the listener is gone.
    sendQuat(tracker, listener, { 1, 2, 3, 4 });
    settle();
    EXPECT_TRUE(sameQuat(client.getListenerQuat(), { 0.5f, 0.5f, 0.5f, 0.5f }));
}

TEST(ShellOscOrientation, UnresolvableHostFollowsNoTracker)
{
    PluginShellClient client(PluginShell::get());
    client.setListenerQuat({ 0, 0, 0, 0 });
    UdpPeer tracker;
    client.setListenToOsc("127.0.0.1", static_cast<unsigned short>(tracker.port()));
    // A working subscription is in place first, to show that a failed change of host ends the old
    // one rather than falling back to it.
    int const listener = expectSubscription(tracker);

    testing::internal::CaptureStdout();
    // The .invalid top-level domain is reserved and never resolves in public DNS, so the failure
    // does not depend on some real host being down.
    client.setListenToOsc("no-such-host.invalid", 9000);
    std::string const printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "cannot resolve OSC orientation source no-such-host.invalid\n");
    EXPECT_EQ(client.getOrientationSourceType(), Source::Osc);
    EXPECT_FALSE(tracker.receive(100ms)) << "nothing may subscribe to this host instead";

    sendQuat(tracker, listener, { 0, 0, 0, 1 });
    settle();
    EXPECT_TRUE(sameQuat(client.getListenerQuat(), { 0, 0, 0, 0 }));
}

// The last client's departure releases the listener but keeps the source type.
TEST(ShellOscOrientation, LastClientEndsTheSubscription)
{
    UdpPeer tracker;
    int listener = 0;
    {
        // The inner scope destroys this client before the next is made. It must be the only one
        // alive, or the subscription would stay.
        PluginShellClient client(PluginShell::get());
        client.setListenerQuat({ 0, 0, 0, 0 });
        client.setListenToOsc("127.0.0.1", static_cast<unsigned short>(tracker.port()));
        listener = expectSubscription(tracker);
    }
    // This client never calls setListenToOsc, so the Osc type it reads was kept by the shell and
    // must not revive the old subscription.
    PluginShellClient client(PluginShell::get());
    EXPECT_EQ(client.getOrientationSourceType(), Source::Osc);
    sendQuat(tracker, listener, { 0, 0, 0, 1 });
    settle();
    EXPECT_TRUE(sameQuat(client.getListenerQuat(), { 0, 0, 0, 0 }));
}

TEST(ShellOscOrientation, MessagesCountOnlyWhileOscDrives)
{
    PluginShellClient client(PluginShell::get());
    client.setListenerQuat({ 0, 0, 0, 0 });
    OscMessage m;
    m.stream << osc::BeginMessage("/zev/listener/unityquat") << 0.0f << 0.7071f << 0.0f << 0.7071f << osc::EndMessage;
    // The message reads from the stream's buffer, so m has to stay alive and unchanged while it is
    // used below.
    osc::ReceivedMessage const message(osc::ReceivedPacket(m.stream.Data(), int(m.stream.Size())));

    for (Source other : { Source::Video, Source::Parameters }) {
        client.setOrientationSourceType(other);
        // Called directly on this thread, so the result can be checked at once without waiting.
        PluginShell::get()->processOscOrientation(message);
        EXPECT_TRUE(sameQuat(client.getListenerQuat(), { 0, 0, 0, 0 }));
    }
    client.setOrientationSourceType(Source::Osc);
    PluginShell::get()->processOscOrientation(message);
    ZvQuat const stored = client.getListenerQuat();
    EXPECT_EQ(stored.x, 0.0f);
    // The sent 0.7071 is about 7e-6 below the square root of one half, far more than the
    // tolerance, so an unnormalised value would fail.
    EXPECT_NEAR(stored.y, std::sqrt(0.5f), 1e-7f) << "stored normalised";
    EXPECT_EQ(stored.z, 0.0f);
    EXPECT_NEAR(stored.w, std::sqrt(0.5f), 1e-7f);
}

} // namespace

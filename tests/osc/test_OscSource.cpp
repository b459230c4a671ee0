/*
 * Checks a source that accepts subscriptions as OSC messages over UDP and sends its packets to
 * each subscriber's reply port until the period runs out. Most tests send from a loopback peer and
 * follow each packet with a numbered marker; once the message callback has logged that marker, the
 * subscriber table can be inspected without guessing at delays. One test uses the liblo command
 * line tools as the subscriber, and the last two cover a source without a callback and one whose
 * port is taken.
 */
#include "OscTestSupport.h"
#include "shell/OscSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace OscTest;
using std::chrono::milliseconds;

namespace {

constexpr char const* kPrefix = "/zev/test";

// Records the int32 markers that reach a source's message callback.
class MarkerLog {
public:
    OscSource::MessageCallback callback()
    {
        // The lambda keeps a pointer to this log, so the log must stay in place and outlive the
        // source that holds the callback. The lock is needed because the test thread polls while
        // messages arrive.
        return [this](osc::ReceivedMessage const& m) {
            std::lock_guard<std::mutex> guard(lock);
            addresses.push_back(m.AddressPattern());
            // Count and type are checked first because AsInt32 throws on another type and there
            // may be no argument to look at.
            if (m.ArgumentCount() == 1 && m.ArgumentsBegin()->IsInt32())
                markers.insert(m.ArgumentsBegin()->AsInt32());
        };
    }
    bool seen(int marker)
    {
        std::lock_guard<std::mutex> guard(lock);
        return markers.count(marker) != 0;
    }
    std::vector<std::string> addressesSeen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return addresses;
    }

private:
    std::mutex lock;
    std::set<int> markers;
    std::vector<std::string> addresses;
};

// A source with a loopback peer that talks to it. deliver() sends a packet
// followed by a marker and waits until the marker has been handled, so the
// packet has been handled too.
struct SourceWithPeer {
    // Member order matters: the log is built before the source that calls into it and destroyed
    // after it.
    MarkerLog log;
    OscSource source { kPrefix, IpEndpointName::ANY_PORT, log.callback() };
    UdpPeer peer;
    int nextMarker = 1;

    void deliver(osc::OutboundPacketStream const& packet)
    {
        // Packet and marker leave from the same socket for the same port, and deliver() relies on
        // loopback keeping them in that order.
        peer.sendTo(source.port, packet);
        OscMessage marker;
        int const id = nextMarker++;
        marker.stream << osc::BeginMessage("/zev/test/marker") << osc::int32(id) << osc::EndMessage;
        peer.sendTo(source.port, marker.stream);
        // A failed ASSERT returns only from deliver(), so the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(waitUntil([&] { return log.seen(id); }, 5000ms));
    }

    void subscribe(osc::int32 periodMs, osc::int32 replyPort)
    {
        OscMessage m;
        m.stream << osc::BeginMessage("/zev/test/subscribe") << periodMs << replyPort << osc::EndMessage;
        deliver(m.stream);
    }

    std::map<int, milliseconds> remainingByPort()
    {
        std::map<int, milliseconds> remaining;
        auto const now = Clock::now();
        for (auto const& entry : source.cleanupSubscribers()) {
            EXPECT_EQ(entry.first, entry.second.key);
            // Keyed by port alone, which is enough while every subscriber is on the loopback
            // address.
            remaining[entry.second.endpoint.port]
                = std::chrono::duration_cast<milliseconds>(entry.second.expiry - now);
        }
        return remaining;
    }
};

// Allows 500 ms for the time between subscribing and looking: a period of 4000 ms must have more
// than 3500 and at most 4000 ms left.
void expectAbout(milliseconds remaining, milliseconds period)
{
    EXPECT_LE(remaining, period);
    EXPECT_GT(remaining, period - 500ms);
}

} // namespace

// A liblo peer subscribes once with oscsend and listens with oscdump: it
// gets every packet sent within the period after its subscription and none
// after that.
TEST(OscSource, LibloSubscriberIsServedForOnePeriod)
{
    constexpr milliseconds kPeriod { 400 };
    OscSource source(kPrefix, IpEndpointName::ANY_PORT, {});
    int const dumpPort = freeUdpPort();
    ChildProcess dump({ "oscdump", "-L", std::to_string(dumpPort) });

    // oscdump is ready once it shows a probe.
    UdpPeer prober;
    OscMessage probe;
    probe.stream << osc::BeginMessage("/probe") << osc::EndMessage;
    std::optional<std::string> line;
    for (int attempt = 0; attempt < 100 && !line; ++attempt) {
        prober.sendTo(dumpPort, probe.stream);
        line = dump.readLine(50ms);
    }
    ASSERT_TRUE(line && line->find("/probe") != std::string::npos);
    // Several probes may have gone out before the first was shown, so their lines are drained
    // here.
    while (dump.readLine(20ms)) { }

    ASSERT_EQ(runCommand({ "oscsend", "127.0.0.1", std::to_string(source.port), "/zev/test/subscribe", "ii",
                  std::to_string(kPeriod.count()), std::to_string(dumpPort) }),
        0);
    ASSERT_TRUE(waitUntil([&] { return !source.cleanupSubscribers().empty(); }, 5000ms));
    // Taken once the subscription is visible, so never before it began; the real expiry is
    // therefore at or before subscribedBy + kPeriod.
    auto const subscribedBy = Clock::now();

    std::vector<Clock::time_point> sentAt;
    // Sending goes on for 300 ms past the period, so there are packets that must not arrive.
    while (Clock::now() < subscribedBy + kPeriod + 300ms) {
        OscMessage m;
        // The number sent is the packet's index in sentAt, which is how the last one received is
        // traced back to its send time.
        m.stream << osc::BeginMessage("/zev/test/seq") << osc::int32(sentAt.size()) << osc::EndMessage;
        sentAt.push_back(Clock::now());
        source.send(m.stream);
        std::this_thread::sleep_for(10ms);
    }

    std::set<int> received;
    while (auto l = dump.readLine(300ms)) {
        auto const words = split(*l);
        if (words.size() == 4 && words[1] == "/zev/test/seq" && words[2] == "i")
            received.insert(std::stoi(words[3]));
    }
    ASSERT_FALSE(received.empty());
    int const last = *received.rbegin();
    // Numbers start at 0, so if the last one is 38, there must be 39 different ones.
    EXPECT_EQ(int(received.size()), last + 1) << "a packet before the last one was lost";
    auto const lastServed = std::chrono::duration_cast<milliseconds>(sentAt[last] - subscribedBy);
    EXPECT_LE(lastServed, kPeriod);
    EXPECT_GT(lastServed, kPeriod - 150ms);
}

TEST(OscSource, SubscriptionTable)
{
    SourceWithPeer s;

    // Served at the reply port; two reply ports are two subscribers.
    s.subscribe(4000, 9000);
    s.subscribe(4000, 9001);
    auto table = s.remainingByPort();
    ASSERT_EQ(table.size(), 2u);
    expectAbout(table[9000], 4000ms);
    expectAbout(table[9001], 4000ms);
    EXPECT_EQ(s.source.cleanupSubscribers().count("127.0.0.1:9000"), 1u);

    // A renewal with a shorter period moves the expiry earlier; a period of
    // 0 or below ends the subscription at the next clean-up.
    s.subscribe(1000, 9000);
    s.subscribe(0, 9001);
    s.subscribe(-5, 9002);
    // 9001 was ended by its period of 0 and 9002 never lasts, which leaves 9000 alone.
    table = s.remainingByPort();
    ASSERT_EQ(table.size(), 1u);
    expectAbout(table[9000], 1000ms);

    // A huge period is capped.
    s.subscribe(1000000000, 9003);
    table = s.remainingByPort();
    expectAbout(table[9003], OscSource::kMaxPeriod);

    // Malformed subscriptions change nothing and reach no callback.
    OscMessage oneArgument, floatPeriod;
    oneArgument.stream << osc::BeginMessage("/zev/test/subscribe") << osc::int32(4000) << osc::EndMessage;
    floatPeriod.stream << osc::BeginMessage("/zev/test/subscribe") << 4000.0f << osc::int32(9004)
                       << osc::EndMessage;
    s.deliver(oneArgument.stream);
    s.deliver(floatPeriod.stream);
    s.subscribe(4000, 0);
    s.subscribe(4000, -1);
    s.subscribe(4000, 70000);
    // The two are 9000 and 9003. Since 9000 has only 1000 ms, the steps since its renewal must
    // finish within that time.
    EXPECT_EQ(s.remainingByPort().size(), 2u);
    for (auto const& address : s.log.addressesSeen())
        EXPECT_EQ(address, "/zev/test/marker");
}

TEST(OscSource, SubscriberTableIsCapped)
{
    SourceWithPeer s;
    for (int i = 0; i < 40; ++i)
        s.subscribe(4000, 10000 + i);
    EXPECT_EQ(s.source.cleanupSubscribers().size(), OscSource::kMaxSubscribers);
    // A known subscriber can still renew while the table is full.
    s.subscribe(60000, 10000);
    // Port 10000 came first, so it got in before the cap. Only the new period can leave more than
    // 59500 ms.
    expectAbout(s.remainingByPort()[10000], 60000ms);
}

TEST(OscSource, SendGoesToTheReplyPortNotTheSourcePort)
{
    SourceWithPeer s;
    UdpPeer listener;
    s.subscribe(4000, listener.port());

    OscMessage m;
    m.stream << osc::BeginMessage("/zev/test/value") << osc::int32(42) << osc::EndMessage;
    s.source.send(m.stream);

    auto const got = listener.receive(2000ms);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->fromPort, s.source.port);
    osc::ReceivedMessage const received(osc::ReceivedPacket(got->bytes.data(), int(got->bytes.size())));
    EXPECT_STREQ(received.AddressPattern(), "/zev/test/value");
    EXPECT_EQ(received.ArgumentsBegin()->AsInt32(), 42);
    // The peer sent the subscription from its own port, but only the reply port named in the
    // message may be served.
    EXPECT_FALSE(s.peer.receive(50ms));
}

TEST(OscSource, WorksWithoutCallback)
{
    OscSource source(kPrefix, IpEndpointName::ANY_PORT, {});
    UdpPeer peer;
    OscMessage other, sub;
    other.stream << osc::BeginMessage("/zev/test/other") << osc::int32(1) << osc::EndMessage;
    sub.stream << osc::BeginMessage("/zev/test/subscribe") << osc::int32(4000) << osc::int32(9000)
               << osc::EndMessage;
    // The uninteresting message goes first: the subscription after it is handled only if the empty
    // callback did not stop the receiver.
    peer.sendTo(source.port, other.stream);
    peer.sendTo(source.port, sub.stream);
    EXPECT_TRUE(waitUntil([&] { return source.cleanupSubscribers().size() == 1; }, 5000ms));
}

TEST(OscSource, TakenPortFallsBackToAFreeOne)
{
    UdpPeer holder(true);
    MarkerLog log;
    OscSource source(kPrefix, holder.port(), log.callback());
    EXPECT_NE(source.port, holder.port());
    EXPECT_NE(source.port, 0);

    UdpPeer peer;
    OscMessage marker;
    marker.stream << osc::BeginMessage("/zev/test/marker") << osc::int32(7) << osc::EndMessage;
    // A different port number alone proves little, so a marker shows that the source really
    // receives on the port it reports.
    peer.sendTo(source.port, marker.stream);
    EXPECT_TRUE(waitUntil([&] { return log.seen(7); }, 5000ms));
}

#include "OscTestSupport.h"
#include "shell/OscSource.h"
#include "shell/OscSubscriber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace OscTest;
using std::chrono::milliseconds;

namespace {

// Counts the messages a subscriber hands on.
class CountingListener : public osc::OscPacketListener {
public:
    std::atomic<int> count { 0 };
    std::atomic<int> lastValue { -1 };

protected:
    void ProcessMessage(osc::ReceivedMessage const& m, IpEndpointName const&) override
    {
        if (m.ArgumentCount() == 1 && m.ArgumentsBegin()->IsInt32())
            lastValue = m.ArgumentsBegin()->AsInt32();
        ++count;
    }
};

struct Subscription {
    double atMs;
    std::string types;
    int period;
    int replyPort;
    int sourcePort;
};

} // namespace

// A python3-liblo publisher logs the subscriptions: the first goes out at
// once, renewals follow every two thirds of the period (never more often
// than every 100 ms), carrying the period and the subscriber's own port.
TEST(OscSubscriber, RenewsEveryTwoThirdsOfThePeriod)
{
    struct Case {
        int periodMs;
        double intervalMs;
    };
    for (Case c : { Case { 300, 200.0 }, Case { 60, 100.0 } }) {
        SCOPED_TRACE("period " + std::to_string(c.periodMs));
        ChildProcess publisher({ "/usr/bin/python3", peerScript("subscription_log.py"), "/zev/test", "1.05" });
        auto const portLine = publisher.readLine(10000ms);
        ASSERT_TRUE(portLine);

        CountingListener listener;
        auto const created = Clock::now();
        std::vector<Subscription> log;
        {
            OscSubscriber subscriber(loopback(std::stoi(*portLine)), "/zev/test", milliseconds(c.periodMs), &listener);
            while (auto line = publisher.readLine(5000ms)) {
                auto const w = split(*line);
                ASSERT_EQ(w.size(), 6u) << *line;
                log.push_back({ std::stod(w[1]), w[2], std::stoi(w[3]), std::stoi(w[4]), std::stoi(w[5]) });
            }
        }
        EXPECT_EQ(publisher.wait(), 0);
        ASSERT_GE(log.size(), 2u);
        EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - created).count(), 3000);

        // 1050 ms after the first subscription: renewals at 1..10 intervals.
        int const expectedCount = 1 + int(1050.0 / c.intervalMs);
        EXPECT_NEAR(double(log.size()), double(expectedCount), 1.0);
        std::vector<double> intervals;
        for (std::size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].types, "ii");
            EXPECT_EQ(log[i].period, c.periodMs);
            EXPECT_EQ(log[i].replyPort, log[i].sourcePort);
            if (i > 0)
                intervals.push_back(log[i].atMs - log[i - 1].atMs);
        }
        // Median and mean, so one late wake-up of a busy machine does not count.
        std::sort(intervals.begin(), intervals.end());
        EXPECT_NEAR(intervals[intervals.size() / 2], c.intervalMs, 0.15 * c.intervalMs);
        EXPECT_NEAR(log.back().atMs / double(intervals.size()), c.intervalMs, 0.15 * c.intervalMs);

        // The publisher answered each subscription at the reply port.
        EXPECT_GE(listener.count.load(), int(log.size()) - 1);
        EXPECT_GE(listener.lastValue.load(), int(log.size()) - 1);
    }
}

// Our own publisher and subscriber: renewals keep the subscription alive
// past its period; once the subscriber is gone, the publisher drops it about
// one period after the last renewal.
TEST(OscSubscriber, PublisherServesWhileRenewedAndDropsAfterwards)
{
    constexpr milliseconds kPeriod { 300 };
    OscSource source("/zev/test", IpEndpointName::ANY_PORT, {});
    CountingListener listener;
    auto subscriber = std::make_unique<OscSubscriber>(loopback(source.port), "/zev/test", kPeriod, &listener);

    ASSERT_TRUE(waitUntil([&] { return source.cleanupSubscribers().size() == 1; }, 5000ms));
    auto const start = Clock::now();
    int sent = 0;
    while (Clock::now() < start + 3 * kPeriod) {
        OscMessage m;
        m.stream << osc::BeginMessage("/zev/test/value") << osc::int32(++sent) << osc::EndMessage;
        source.send(m.stream);
        std::this_thread::sleep_for(20ms);
    }
    // Still served three periods later: the last packets arrived.
    EXPECT_TRUE(waitUntil([&] { return listener.lastValue.load() == sent; }, 2000ms));

    subscriber.reset();
    auto const destroyed = Clock::now();
    ASSERT_TRUE(waitUntil([&] { return source.cleanupSubscribers().empty(); }, 5000ms));
    auto const droppedAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - destroyed);
    // The last renewal lies at most two thirds of a period before destruction.
    EXPECT_LE(droppedAfter, kPeriod + 100ms);
    EXPECT_GE(droppedAfter, kPeriod / 3 - 50ms);
}

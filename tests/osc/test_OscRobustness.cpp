#include "OscTestSupport.h"
#include "shell/OscSource.h"
#include "shell/OscSubscriber.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

using namespace OscTest;
using std::chrono::milliseconds;

namespace {

class LastValueListener : public osc::OscPacketListener {
public:
    std::atomic<int> lastValue { -1 };

protected:
    void ProcessMessage(osc::ReceivedMessage const& m, IpEndpointName const&) override
    {
        if (std::strcmp(m.AddressPattern(), "/zev/test/value") == 0)
            lastValue = m.ArgumentsBegin()->AsInt32();
    }
};

void appendPadded(std::vector<char>& out, char const* text)
{
    std::size_t const n = std::strlen(text) + 1;
    out.insert(out.end(), text, text + n);
    while (out.size() % 4 != 0)
        out.push_back('\0');
}

// Datagrams that are not, or only nearly, OSC: raw noise, messages with
// garbled type tags and truncated arguments, bundles with bogus sizes.
std::vector<std::vector<char>> garbage(int count)
{
    std::mt19937 rng(20240611);
    auto byte = [&rng] { return char(rng() & 0xff); };
    auto below = [&rng](int n) { return int(rng() % unsigned(n)); };
    char const tags[] = "ifsbhtdScrmTFNI[]?";
    std::vector<std::vector<char>> out;
    for (int i = 0; i < count; ++i) {
        std::vector<char> d;
        switch (i % 5) {
        case 0: // noise of any length
            d.resize(1 + below(96));
            for (char& c : d)
                c = byte();
            break;
        case 1: // noise in whole words
            d.resize(4 * (1 + below(32)));
            for (char& c : d)
                c = byte();
            break;
        case 2: { // an address, random type tags, too few argument bytes
            appendPadded(d, i % 2 ? "/zev/test/subscribe" : "/zev/test/x");
            std::string t = ",";
            for (int k = below(8); k > 0; --k)
                t += tags[below(int(sizeof tags) - 1)];
            appendPadded(d, t.c_str());
            for (int k = below(24); k > 0; --k)
                d.push_back(byte());
            break;
        }
        case 3: { // a bundle whose element sizes lie
            appendPadded(d, "#bundle");
            for (int k = 0; k < 8; ++k)
                d.push_back(byte());
            for (int e = 1 + below(3); e > 0; --e) {
                uint32_t const size = i % 3 == 0 ? rng() : uint32_t(4 * below(16));
                for (int k = 3; k >= 0; --k)
                    d.push_back(char((size >> (8 * k)) & 0xff));
                for (int k = below(32); k > 0; --k)
                    d.push_back(byte());
            }
            break;
        }
        default: // a message without its type tag string's terminator
            d = { '/', 'a', '\0', '\0', ',', 'i', 'i', 'i' };
            for (int k = below(12); k > 0; --k)
                d.push_back(byte());
            break;
        }
        out.push_back(std::move(d));
    }
    return out;
}

// Runs work on its own thread; ends the whole program when it does not
// finish in time, since a hung receive loop cannot be recovered.
void runWithDeadline(std::function<void()> const& work, std::chrono::seconds limit)
{
    std::atomic<bool> done { false };
    std::thread worker([&] {
        work();
        done = true;
    });
    if (!waitUntil([&] { return done.load(); }, std::chrono::duration_cast<milliseconds>(limit))) {
        std::fprintf(stderr, "still running after %d s: hang\n", int(limit.count()));
        std::_Exit(1);
    }
    worker.join();
}

// Datagrams the machine's UDP refused for want of a socket on their port
// (the kernel's NoPorts count); -1 when it cannot be read.
long refusedUdpDatagrams()
{
    std::ifstream snmp("/proc/net/snmp");
    std::string names, values;
    while (std::getline(snmp, names) && std::getline(snmp, values)) {
        if (names.rfind("Udp: ", 0) != 0)
            continue;
        std::istringstream nameWords(names.substr(5)), valueWords(values.substr(5));
        std::string name;
        long value = -1;
        while (nameWords >> name && valueWords >> value)
            if (name == "NoPorts")
                return value;
    }
    return -1;
}

int openFileCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

} // namespace

// Garbage goes in batches small enough for the socket's receive buffer,
// each followed by a valid message that must get through: so every datagram
// was parsed, and the receiver lived on.
TEST(OscRobustness, PublisherSurvivesGarbageAndKeepsServing)
{
    std::atomic<int> marker { -1 };
    OscSource source("/zev/test", IpEndpointName::ANY_PORT, [&marker](osc::ReceivedMessage const& m) {
        if (std::strcmp(m.AddressPattern(), "/zev/test/marker") == 0)
            marker = m.ArgumentsBegin()->AsInt32();
    });
    UdpPeer peer;
    auto const datagrams = garbage(1000);
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 100; ++i)
            peer.sendTo(source.port, datagrams[100 * batch + i].data(), datagrams[100 * batch + i].size());
        OscMessage mark;
        mark.stream << osc::BeginMessage("/zev/test/marker") << osc::int32(batch) << osc::EndMessage;
        peer.sendTo(source.port, mark.stream);
        ASSERT_TRUE(waitUntil([&] { return marker.load() == batch; }, 5000ms)) << "batch " << batch;
    }

    UdpPeer listener;
    source.subscribe(loopback(listener.port()), 4000ms);
    OscMessage value;
    value.stream << osc::BeginMessage("/zev/test/value") << osc::int32(7) << osc::EndMessage;
    source.send(value.stream);
    EXPECT_TRUE(listener.receive(2000ms));
}

TEST(OscRobustness, SubscriberSurvivesGarbageFromItsPublisher)
{
    UdpPeer publisher;
    LastValueListener listener;
    OscSubscriber subscriber(loopback(publisher.port()), "/zev/test", 4000ms, &listener);

    auto const subscription = publisher.receive(5000ms);
    ASSERT_TRUE(subscription);
    osc::ReceivedMessage const m(osc::ReceivedPacket(subscription->bytes.data(), int(subscription->bytes.size())));
    osc::int32 period = 0, replyPort = 0;
    m.ArgumentStream() >> period >> replyPort >> osc::EndMessage;
    EXPECT_STREQ(m.AddressPattern(), "/zev/test/subscribe");
    EXPECT_EQ(period, 4000);
    EXPECT_EQ(replyPort, subscription->fromPort);

    auto const datagrams = garbage(1000);
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 100; ++i)
            publisher.sendTo(replyPort, datagrams[100 * batch + i].data(), datagrams[100 * batch + i].size());
        OscMessage value;
        value.stream << osc::BeginMessage("/zev/test/value") << osc::int32(batch) << osc::EndMessage;
        publisher.sendTo(replyPort, value.stream);
        ASSERT_TRUE(waitUntil([&] { return listener.lastValue.load() == batch; }, 5000ms)) << "batch " << batch;
    }
}

// Renewals to a port where nobody listens are refused (the connected
// socket reports it on the next send); the subscriber goes on renewing and
// is heard once a publisher opens that port.
TEST(OscRobustness, SubscriberWaitsForAnAbsentPublisher)
{
    int const port = freeUdpPort();
    long const refusedBefore = refusedUdpDatagrams();
    ASSERT_GE(refusedBefore, 0) << "no UDP NoPorts count in /proc/net/snmp";
    LastValueListener listener;
    OscSubscriber subscriber(loopback(port), "/zev/test", 150ms, &listener);
    // Several renewals refused, as the kernel counts them. Other programs'
    // refused datagrams count too: they can only end the wait sooner.
    EXPECT_TRUE(waitUntil([&] { return refusedUdpDatagrams() >= refusedBefore + 3; }, 5000ms))
        << "the subscriber's renewals to port " << port << " were not refused three times";
    UdpPeer publisher(false, port);
    EXPECT_TRUE(publisher.receive(2000ms));
}

// Destroying right after construction is where a break can come before the
// receive loop runs; each cycle must still end, and leave no descriptor.
TEST(OscRobustness, CreateDestroyCyclesFinish)
{
    UdpPeer live;
    int const closedPort = freeUdpPort();
    int const filesBefore = openFileCount();
    runWithDeadline(
        [&] {
            LastValueListener listener;
            for (int i = 0; i < 1000; ++i) {
                OscSource source("/zev/test", IpEndpointName::ANY_PORT, {});
                OscSubscriber subscriber(loopback(i % 2 ? live.port() : closedPort), "/zev/test", 300ms, &listener);
            }
        },
        std::chrono::seconds(60));
    EXPECT_EQ(openFileCount(), filesBefore);
}

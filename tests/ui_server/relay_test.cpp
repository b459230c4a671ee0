// The relay under load: eight plug-ins and eight python pages on one
// instance, every change reaching every peer complete and in order.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "ui_server/UIPeers.h"

using namespace UIPeers;

namespace {

// A plug-in that sends its own key (values 0 to count - 1) while it checks
// that every expected key arrives complete and in order.
struct PluginSender {
    PluginPeer peer;
    uint16_t key;
    int count;
    std::vector<uint16_t> expected;
    // Holds the first failure; empty means success. The test reads it only after joining the
    // thread that writes it.
    std::string error;
    // Counts records of unexpected keys too, so a stray message shows up as a wrong total.
    long received = 0;

    PluginSender(unsigned short port, uint16_t key, int count, std::vector<uint16_t> expected)
        : peer(port), key(key), count(count), expected(std::move(expected))
    {
    }

    // Sends and receives in one loop, because a peer that sent everything before reading could
    // leave the server with more and more unsent output for it. Ends when everything is sent and
    // heard, on timeout or when the server closes.
    void run(std::chrono::milliseconds timeout)
    {
        // For each key, the value that must come next. As values run from 0 to count - 1, a key is
        // complete when its entry reaches count.
        std::map<uint16_t, int> next;
        for (uint16_t k : expected)
            next[k] = 0;
        const auto end = Clock::now() + timeout;
        std::string out;
        for (int v = 0; v < count; ++v)
            out += Record {1, 0, key, static_cast<double>(v)}.bytes();
        std::size_t sent = 0;
        std::string in;
        auto complete = [&] {
            for (const auto& n : next)
                if (n.second < count)
                    return false;
            return true;
        };
        while (!(complete() && sent == out.size())) {
            if (Clock::now() > end) {
                error = "timed out";
                return;
            }
            // Asks for POLLOUT only while something is left to send; an idle socket is nearly
            // always writable, and the loop would spin. The 100 ms limit on the poll lets the
            // deadline be checked even when nothing happens.
            pollfd p {peer.descriptor(), static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            if (p.revents & POLLOUT) {
                // Uneven pieces: messages are split and coalesced on the way.
                const std::size_t piece = std::min<std::size_t>(out.size() - sent, 1 + (sent * 7919) % 97);
                // Pieces have 1 to 97 bytes: the first is 1 byte, and after it (7919 % 97 = 62)
                // comes one of 63. A short or refused send is harmless, as sent grows only by what
                // was taken and the rest is tried again.
                const ssize_t n = ::send(peer.descriptor(), out.data() + sent, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += static_cast<std::size_t>(n);
            }
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                char chunk[65536];
                const ssize_t n = ::recv(peer.descriptor(), chunk, sizeof chunk, MSG_DONTWAIT);
                if (n == 0) {
                    error = "server closed";
                    return;
                }
                if (n > 0)
                    in.append(chunk, static_cast<std::size_t>(n));
                std::size_t at = 0;
                // Only whole records are taken. With 33 bytes in hand the loop stops at 28, and
                // the erase below leaves 5 bytes for the next read to complete.
                for (; at + 14 <= in.size(); at += 14) {
                    const Record r = Record::from(in, at);
                    ++received;
                    auto it = next.find(r.key);
                    if (it == next.end())
                        continue;
                    if (r.value != it->second && error.empty())
                        error = "key " + std::to_string(r.key) + " got " + std::to_string(r.value) + " expected " +
                                std::to_string(it->second);
                    ++it->second;
                }
                in.erase(0, at);
            }
        }
    }
};

} // namespace

TEST(Relay, EightPluginsAndEightPagesExchangeTenThousandMessagesInOrder)
{
    TestServer server;
    ASSERT_TRUE(server.running());
    // Creates instance 0 and stays attached to the end, so the instance outlives the senders and
    // can be asked for its final values.
    PluginPeer owner(server.port);
    ASSERT_EQ(owner.registerFor(1), 0);

    constexpr int kPeers = 8;
    constexpr int kEach = 625; // 16 senders: 10 000 messages, each heard by 16 peers
    std::string keys;
    std::vector<uint16_t> keyList;
    // Keys 5 to 20, one per sender: plug-ins take 5 to 12 and pages 13 to 20. A key with a single
    // writer has a defined order, which the receivers can check.
    for (int k = 5; k < 5 + 2 * kPeers; ++k) {
        keys += (keys.empty() ? "" : ",") + std::to_string(k);
        keyList.push_back(static_cast<uint16_t>(k));
    }

    std::vector<std::unique_ptr<ChildProcess>> pages;
    for (int i = 0; i < kPeers; ++i)
        pages.push_back(std::make_unique<ChildProcess>(std::vector<std::string> {
            "/usr/bin/python3", pythonPeer(), "--port", std::to_string(server.port), "--ui", "1", "--idx", "0",
            "--replay", "23", "--relay", "--key", std::to_string(5 + kPeers + i), "--count", std::to_string(kEach),
            "--expect-keys", keys, "--timeout", "20"}));
    std::vector<std::unique_ptr<PluginSender>> plugins;
    for (int i = 0; i < kPeers; ++i) {
        plugins.push_back(std::make_unique<PluginSender>(server.port, static_cast<uint16_t>(5 + i), kEach, keyList));
        ASSERT_EQ(plugins.back()->peer.registerFor(1, 0), 0);
    }
    // No one may send before every page has read its replay. A change made earlier would be missed
    // by a page still joining, or would turn up in its replay, and the counts would be off.
    for (auto& page : pages)
        ASSERT_TRUE(page->readLineStartingWith("READY", 20000ms));

    for (auto& page : pages)
        page->writeLine("GO");
    std::vector<std::thread> threads;
    for (auto& plugin : plugins)
        threads.emplace_back([&plugin] { plugin->run(30000ms); });
    for (auto& t : threads)
        t.join();
    for (auto& plugin : plugins) {
        EXPECT_EQ(plugin->error, "") << "plug-in key " << plugin->key;
        EXPECT_EQ(plugin->received, 16 * kEach);
    }
    for (auto& page : pages) {
        const auto result = page->readLineStartingWith("RESULT", 30000ms);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, "RESULT ok " + std::to_string(16 * kEach));
    }

    // The state ends on every sender's last value.
    owner.receiveAll(200ms);
    owner.sendRecord({1, 0, 0, 0.0});
    std::map<int, double> replay;
    for (int key = 5; key <= 27; ++key) {
        const auto r = owner.receiveRecord();
        ASSERT_TRUE(r);
        replay[r->key] = r->value;
    }
    // The last value is kEach - 1 = 624, from plug-ins and pages alike.
    for (uint16_t k : keyList)
        EXPECT_EQ(replay[k], kEach - 1) << k;
}

TEST(Relay, BurstOfAThousandFramesEndsOnTheLastValue)
{
    TestServer server;
    ASSERT_TRUE(server.running());
    PluginPeer listener(server.port);
    ASSERT_EQ(listener.registerFor(3), 0);
    const CommandResult page = runCommand({"/usr/bin/python3", pythonPeer(), "--port", std::to_string(server.port),
                                           "--ui", "3", "--idx", "0", "--replay", "22", "--burst", "1000", "--key",
                                           "6"},
                                          20000ms);
    EXPECT_NE(page.output.find("DONE"), std::string::npos) << page.output;
    // Every value from 0 to 999 has to arrive: the server may not merge a burst on one key into
    // its latest value.
    for (int v = 0; v < 1000; ++v) {
        const auto r = listener.receiveRecord();
        ASSERT_TRUE(r) << v;
        ASSERT_EQ(*r, (Record {3, 0, 6, static_cast<double>(v)}));
    }
    // A plug-in that joins after the burst sees only the stored state, so its replay shows whether
    // the last value was kept.
    PluginPeer late(server.port);
    ASSERT_EQ(late.registerFor(3, 0), 0);
    late.sendRecord({3, 0, 0, 0.0});
    for (int key = 5; key <= 26; ++key) {
        const auto r = late.receiveRecord();
        ASSERT_TRUE(r);
        if (key == 6) {
            EXPECT_EQ(r->value, 999.0);
        }
    }
}

// The server under abuse: random bytes, frames and requests, every
// connection in use, resets during a flood, peers that never read, idle
// connections, and repeated start and stop.
#include <gtest/gtest.h>

#include <random>

#include "support/Sanitized.h"
#include "ui_server/UIPeers.h"

using namespace UIPeers;

namespace {

using ZEVTest::kSanitized;

// The server still registers a plug-in, relays, serves a page and a file.
void expectServing(unsigned short port)
{
    PluginPeer plugin(port);
    const int instance = plugin.registerFor(1);
    ASSERT_GE(instance, 0);
    const auto self = static_cast<uint16_t>(instance);
    PagePeer page(port);
    ASSERT_TRUE(page.upgrade("/controller/ws?ui=1&idx=" + std::to_string(instance), port));
    for (int i = 0; i < 23; ++i)
        ASSERT_TRUE(page.receiveRecord());
    page.sendRecord({1, self, 12, 42.0});
    EXPECT_EQ(plugin.receiveRecord(), (Record {1, self, 12, 42.0}));
    EXPECT_EQ(page.receiveRecord(), (Record {1, self, 12, 42.0}));
}

std::string randomBytes(std::mt19937& random, std::size_t n)
{
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(random() & 0xFF);
    return s;
}

std::string randomRequest(std::mt19937& random, unsigned short port)
{
    static const char* targets[] = {"/register/cpp?ui=1&idx=65535", "/controller/index.html?idx=0", "/x",
                                    "/converter/ws?ui=0&idx=0", "/../../etc/passwd", "/a/b?=&&==", "//",
                                    "/controller/index.html?idx=99999999999", "/register/cpp?ui=-5&idx=-1"};
    static const char* headers[] = {"ConnectionType: CPP Protocol\r\n", "Sec-WebSocket-Key: short\r\n",
                                    "Origin: http://example.com\r\n", "Host: 127.0.0.1:", "X: y\r\n",
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", "\r\n"};
    std::string text = (random() % 4 ? "GET " : "POST ") + std::string(targets[random() % 9]) + " HTTP/1.1\r\n";
    const int n = static_cast<int>(random() % 6);
    for (int i = 0; i < n; ++i) {
        std::string h = headers[random() % 7];
        if (h == "Host: 127.0.0.1:")
            h += std::to_string(port) + "\r\n";
        text += h;
    }
    if (random() % 5 == 0)
        text += randomBytes(random, random() % 200);
    return text + (random() % 8 ? "\r\n" : "");
}

std::string randomFrame(std::mt19937& random)
{
    switch (random() % 6) {
    case 0: // a record for the page's own instance, with any key and value
    {
        Record r {1, 0, static_cast<uint16_t>(random() % 40), 0.0};
        uint64_t bits = (static_cast<uint64_t>(random()) << 32) | random();
        std::memcpy(&r.value, &bits, 8);
        return clientFrame(2, r.bytes(), random() % 2);
    }
    case 1: return clientFrame(static_cast<int>(random() % 16), randomBytes(random, random() % 40), random() % 2);
    case 2: return clientFrame(2, randomBytes(random, random() % 1100)); // sometimes over the limit
    case 3: return randomBytes(random, 1 + random() % 30);               // not a frame at all
    case 4: return std::string("\x88\x80\0\0\0\0", 6);                   // close
    default: return clientFrame(1, "text");
    }
}

} // namespace

TEST(Robustness, RandomRequestsAndFramesLeaveTheServerServing)
{
    TestServer server;
    ASSERT_TRUE(server.running());
    PluginPeer keeper(server.port);
    ASSERT_EQ(keeper.registerFor(1), 0);
    std::mt19937 random(20240611);
    const int total = kSanitized ? 2000 : 10000;
    testing::internal::CaptureStdout(); // the server reports much of this
    int sent = 0;
    // Requests, each on a connection of its own, some ended by a reset.
    while (sent < total * 3 / 10) {
        TcpPeer peer(server.port);
        peer.send(random() % 3 ? randomRequest(random, server.port) : randomBytes(random, 1 + random() % 1500));
        ++sent;
        if (random() % 2)
            peer.reset();
    }
    // Frames on page connections, in batches; a page the server closed is
    // replaced. (While the server is still closing the request connections,
    // all its connections may be in use: a refused page is tried again.)
    int pagesRefused = 0;
    while (sent < total && pagesRefused < 1000) {
        PagePeer page(server.port);
        if (!page.upgrade("/controller/ws?ui=1&idx=0", server.port)) {
            ++pagesRefused;
            std::this_thread::sleep_for(2ms);
            continue;
        }
        std::string batch;
        for (int i = 0; i < 50 && sent < total; ++i, ++sent)
            batch += randomFrame(random);
        page.send(batch);
        page.receiveAll(5ms);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sent, total);
    expectServing(server.port);
    EXPECT_EQ(server.server->getState(), ZEV::UI::Status::Running);
}

TEST(Robustness, AllConnectionsInUseNewcomerIsClosedAndLaterOnesServed)
{
    TestServer server;
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<PluginPeer>> held;
    for (int i = 0; i < 256; ++i) {
        held.push_back(std::make_unique<PluginPeer>(server.port));
        ASSERT_EQ(held.back()->registerFor(3), i);
    }
    TcpPeer extra(server.port);
    ASSERT_TRUE(extra.isConnected()); // the system accepts it, the server closes it
    EXPECT_TRUE(extra.waitClosed(2000ms));
    TcpPeer another(server.port);
    EXPECT_TRUE(another.waitClosed(2000ms));

    held.pop_back(); // one becomes free again
    EXPECT_TRUE(waitUntil([&] {
        PluginPeer next(server.port);
        return next.registerFor(3) >= 0;
    }, 3000ms));
}

TEST(Robustness, ResetDuringAFloodAndAPeerThatNeverReads)
{
    TestServer server;
    ASSERT_TRUE(server.running());
    PluginPeer sender(server.port);
    ASSERT_EQ(sender.registerFor(0), 0);
    auto resetting = std::make_unique<PluginPeer>(server.port);
    ASSERT_EQ(resetting->registerFor(0, 0), 0);
    PluginPeer stalled(server.port, "127.0.0.1", 4096); // small window, never reads
    ASSERT_EQ(stalled.registerFor(0, 0), 0);

    std::string batch;
    for (int v = 0; v < 1000; ++v)
        batch += Record {0, 0, 5, static_cast<double>(v)}.bytes();
    // 11.2 MB for each peer. The one that never reads may have about 1 MiB
    // waiting in the server, plus what the kernels buffer (up to 4 MiB of
    // send buffer here), before it is dropped.
    constexpr int kRounds = 800;
    // The sender hears every echo, however the others fare.
    const std::size_t echoes = batch.size() * kRounds;
    std::size_t heard = 0;
    std::thread reader([&] {
        const auto end = Clock::now() + 20s;
        char chunk[65536];
        while (heard < echoes && Clock::now() < end) {
            pollfd p {sender.descriptor(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(sender.descriptor(), chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            heard += static_cast<std::size_t>(n);
        }
    });
    bool sent = true;
    for (int round = 0; round < kRounds && sent; ++round) {
        sent = sender.send(batch);
        if (round == 20)
            resetting->reset(); // mid-flood
    }
    reader.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(heard, echoes);
    EXPECT_TRUE(stalled.waitClosed(5000ms)); // now it reads: what was sent, then the end
    EXPECT_LT(stalled.bytesReceived(), 6500000u);
    expectServing(server.port);
}

TEST(Robustness, ConnectionWithoutARequestIsClosedAfterAFewSeconds)
{
    TestServer server;
    ASSERT_TRUE(server.running());
    TcpPeer silent(server.port);
    TcpPeer partial(server.port);
    partial.send("GET /main.js HTTP/1.1\r\nHost: 127.0.0.1"); // never completed
    TcpPeer unanswered(server.port);
    unanswered.send("GET /register/cpp?ui=1 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n");
    const auto start = Clock::now();
    EXPECT_TRUE(silent.waitClosed(6000ms));
    EXPECT_TRUE(partial.waitClosed(1000ms));
    EXPECT_TRUE(unanswered.waitClosed(1000ms));
    EXPECT_GE(Clock::now() - start, 2s);
    TcpPeer tooLong(server.port);
    tooLong.send("GET /" + std::string(5000, 'a'));
    EXPECT_TRUE(tooLong.waitClosed(1000ms));
}

TEST(Robustness, RepeatedStartAndStopWithAPageAttachedLeavesNothingBehind)
{
    // Warm up once: the first server start initialises process-wide things.
    { TestServer first; }
    const int threads = threadCount();
    const int descriptors = descriptorCount();
    const int cycles = kSanitized ? 15 : 50;
    testing::internal::CaptureStdout();
    for (int i = 0; i < cycles; ++i) {
        TestServer server;
        ASSERT_TRUE(server.running());
        PluginPeer plugin(server.port);
        ASSERT_EQ(plugin.registerFor(1), 0);
        PagePeer page(server.port);
        ASSERT_TRUE(page.upgrade("/controller/ws?ui=1&idx=0", server.port));
        ASSERT_TRUE(page.receiveRecord());
        page.sendRecord({1, 0, 12, static_cast<double>(i)});
        ASSERT_TRUE(plugin.receiveRecord());
        server.server.reset();
        EXPECT_TRUE(page.waitClosed(2000ms));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(threadCount(), threads);
    EXPECT_EQ(descriptorCount(), descriptors);
}

// Large files go out as the peer takes them: whole and byte-exact to peers
// that read, with a bounded window of write buffers (and little heap) for
// peers that do not, which neither starve other requests nor outlive the
// answer's time limit.
#include <gtest/gtest.h>

#include <malloc.h>
#include <random>

#include "shell/UIServerImpl.h"
#include "support/Sanitized.h"
#include "ui_server/UIPeers.h"

using namespace UIPeers;

namespace {

using ZEVTest::kSanitized;
using ZEV::UI::ServerConnection;

constexpr std::size_t kMiB = 1u << 20;
constexpr std::size_t kWindow = ServerConnection::kAnswerChunks * ServerConnection::kAnswerChunkBytes;

std::string randomContent(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; i += 4) {
        const uint32_t word = random();
        std::memcpy(&s[i], &word, std::min<std::size_t>(4, size - i));
    }
    return s;
}

std::string request(const std::string& target, unsigned short port)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// Bytes waiting to be read on the socket, without reading them.
bool hasBytesWaiting(const TcpPeer& peer)
{
    pollfd p {peer.descriptor(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

class FileStreaming : public testing::Test {
protected:
    void SetUp() override
    {
        home.addFile("/big.js", big);
        home.addFile("/medium.json", medium);
        home.addFile("/main.js", "console.log(1);\n");
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->running());
    }

    ZEV::UI::Server& impl() { return static_cast<ZEV::UI::Server&>(*server->server); }

    // The small script through a raw socket, and how long its answer took.
    std::chrono::milliseconds timeSmallRequest()
    {
        const auto start = Clock::now();
        TcpPeer peer(server->port);
        peer.send(request("/main.js", server->port));
        const std::string all = peer.receiveAll(5000ms);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_TRUE(peer.ended());
        EXPECT_EQ(all.substr(all.size() >= 16 ? all.size() - 16 : 0), "console.log(1);\n");
        return took;
    }

    const std::string big = randomContent(ZEV::ResourceManager::kMaxFileBytes, 1);
    const std::string medium = randomContent(2 * kMiB + 123, 2);
    TemporaryHome home;
    std::unique_ptr<TestServer> server;
};

} // namespace

TEST_F(FileStreaming, LargeFilesArriveWholeAndByteExact)
{
    // curl, and raw sockets that read, one of them ending its sending side
    // right after the request (the answer must still go out whole).
    const std::string out = home.path() + "/out.bin";
    ChildProcess curl({"/usr/bin/curl", "-s", "--max-time", "10", "-o", out,
                       "http://127.0.0.1:" + std::to_string(server->port) + "/big.js"}, true);
    ASSERT_EQ(curl.wait(11000ms), 0);
    std::ifstream in(out, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == big);

    const std::pair<const char*, const std::string*> files[] = {{"/medium.json", &medium}, {"/big.js", &big}};
    for (const auto& file : files) {
        for (bool halfClose : {false, true}) {
            TcpPeer peer(server->port);
            peer.send(request(file.first, server->port));
            if (halfClose)
                ::shutdown(peer.descriptor(), SHUT_WR);
            const auto head = peer.receiveHead();
            ASSERT_TRUE(head) << file.first;
            EXPECT_NE(head->find("Content-Length: " + std::to_string(file.second->size()) + "\r\n"),
                      std::string::npos);
            const std::string body = peer.receiveAll(10000ms);
            EXPECT_TRUE(peer.ended()) << file.first << " half-closed " << halfClose;
            EXPECT_EQ(body.size(), file.second->size()) << file.first << " half-closed " << halfClose;
            EXPECT_TRUE(body == *file.second) << file.first << " half-closed " << halfClose;
        }
    }
    // A file answer never has more than its chunks queued.
    EXPECT_LE(impl().mostBytesQueued(), kWindow);
}

TEST_F(FileStreaming, PeersThatDoNotReadHoldABoundedWindowAndStarveNoOne)
{
    const int peers = kSanitized ? 64 : 200;
    malloc_trim(0);
    const std::size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
    const auto start = Clock::now();
    std::vector<std::unique_ptr<TcpPeer>> stalled;
    for (int i = 0; i < peers; ++i) {
        stalled.push_back(std::make_unique<TcpPeer>(server->port, "127.0.0.1", 4096));
        ASSERT_TRUE(stalled.back()->send(request("/big.js", server->port)));
    }
    // Every one has been answered (bytes wait unread) ...
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& peer : stalled)
            if (!hasBytesWaiting(*peer))
                return false;
        return true;
    }, 2000ms));
    // ... and the server keeps at most its chunks for each.
    EXPECT_LE(impl().mostBytesQueued(), kWindow);
    if (!kSanitized) {
        // (The sanitizers' allocators are not glibc's: measured in Release only.)
        const std::size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
        const std::size_t grown = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
        EXPECT_LT(grown, 32 * kMiB) << "for " << peers << " peers of a 16 MiB file";
    }
    // A normal request is answered at once meanwhile.
    EXPECT_LT(timeSmallRequest(), 1000ms);
    ASSERT_LT(Clock::now() - start, 2500ms) << "the stalled answers may have timed out already";

    // The answers' time runs out (3 s from the request): the server ends
    // them, having sent only what the systems' buffers held, which the
    // server keeps small for file answers.
    std::this_thread::sleep_until(start + 3500ms);
    for (int i = 0; i < 3; ++i) {
        TcpPeer& peer = *stalled[static_cast<std::size_t>(i)];
        EXPECT_TRUE(peer.waitClosed(5000ms));
        EXPECT_LT(peer.bytesReceived(), 2 * kMiB);
    }
    EXPECT_LT(timeSmallRequest(), 1000ms);
}

TEST_F(FileStreaming, PeersThatLeaveMidFileLeaveTheServerServing)
{
    std::vector<std::unique_ptr<TcpPeer>> leaving;
    for (int i = 0; i < 8; ++i) {
        leaving.push_back(std::make_unique<TcpPeer>(server->port));
        leaving.back()->send(request(i % 2 ? "/big.js" : "/medium.json", server->port));
    }
    for (std::size_t i = 0; i < leaving.size(); ++i) {
        TcpPeer& peer = *leaving[i];
        ASSERT_TRUE(peer.receive(256 * 1024, 3000ms)) << i; // well into the file
        if (i % 4 < 2)
            peer.reset();
        else
            peer.close(); // with unread bytes: the system resets it too
    }
    leaving.clear();
    EXPECT_LT(timeSmallRequest(), 1000ms);
    TcpPeer reader(server->port);
    reader.send(request("/medium.json", server->port));
    ASSERT_TRUE(reader.receiveHead());
    EXPECT_TRUE(reader.receiveAll(10000ms) == medium);
    EXPECT_EQ(server->server->getState(), ZEV::UI::Status::Running);
}

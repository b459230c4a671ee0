// Web pages over WebSocket: python3-websockets as the page, raw sockets for
// byte-level cases; who may upgrade, replay, relay, frames and their limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui_server/UIPeers.h"

using namespace UIPeers;
using testing::HasSubstr;

namespace {

// The plug-in control creates instance 0 of kind 1, and the pages in these tests attach to it with
// ui=1 and idx=0. It also serves as the witness for what a page's frames change, since an accepted
// change reaches it as a plain record.
class Pages : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        ASSERT_EQ(control.registerFor(1), 0); // control instance 0 exists while this lives
    }

    std::vector<std::string> page(std::vector<std::string> arguments)
    {
        std::vector<std::string> argv = {"/usr/bin/python3", pythonPeer(), "--port", std::to_string(server.port)};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const CommandResult result = runCommand(argv, 20000ms);
        std::vector<std::string> lines;
        std::stringstream out(result.output);
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        return lines;
    }

    // Must stay declared before control, whose initialiser reads server.port. Destruction runs in
    // reverse, so the plug-in goes before the server.
    TestServer server;
    PluginPeer control {server.port};
};

// The value is text because it is compared with what the script prints: a change sent as 30 is
// expected back as "30.0".
std::string frameLine(int uiid, int instance, int key, const std::string& value)
{
    return "FRAME " + std::to_string(uiid) + " " + std::to_string(instance) + " " + std::to_string(key) + " " + value;
}

} // namespace

TEST_F(Pages, UpgradeIsAnsweredAndTheStateReplayedAtOnce)
{
    const auto lines = page({"--ui", "1", "--idx", "0", "--replay", "23"});
    ASSERT_GE(lines.size(), 25u);
    EXPECT_EQ(lines[0], "OPEN");
    EXPECT_EQ(lines[1], frameLine(1, 0, 5, "12.0"));
    EXPECT_EQ(lines[5], frameLine(1, 0, 9, "0.8"));
    EXPECT_EQ(lines[23], frameLine(1, 0, 27, "25.0"));
    EXPECT_EQ(lines[24], "READY");
}

TEST_F(Pages, UpgradeAnswerIsExactAndFramesAre16Bytes)
{
    PagePeer raw(server.port);
    ASSERT_TRUE(raw.upgrade("/controller/ws?ui=1&idx=0", server.port));
    EXPECT_EQ(raw.answer, std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                      "Connection: Upgrade\r\nSec-WebSocket-Accept: ") +
                              kSampleAccept + "\r\n\r\n");
    const auto first = raw.receive(16);
    ASSERT_TRUE(first);
    // 0x82 is a final binary frame and 0x0E an unmasked payload of 14 bytes. The payload is
    // little-endian: kind 1, instance 0 and key 5 in two bytes each, then the double 12.0
    // (0x4028000000000000) in eight.
    const unsigned char expected[16] = {0x82, 0x0E, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0x28, 0x40}; // 12.0
    EXPECT_EQ(*first, std::string(reinterpret_cast<const char*>(expected), 16));
}

TEST_F(Pages, PageChangeReachesPluginsAndThePageItself)
{
    const auto lines = page({"--ui", "1", "--idx", "0", "--replay", "23", "--send", "1,0,12,30", "--read", "1"});
    ASSERT_GE(lines.size(), 26u);
    EXPECT_EQ(lines[25], frameLine(1, 0, 12, "30.0"));
    // The plug-in gets the same change as a bare 14-byte record, without WebSocket framing.
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 12, 30.0}));
}

TEST_F(Pages, TextTimestampAndNameFramesChangeNothingAndCloseFrameDetaches)
{
    // A text frame, a time stamp and a name announcement from a page are
    // not relayed; the page then closes.
    const auto lines = page({"--ui", "1", "--idx", "0", "--replay", "23", "--send-text", "hello", "--send",
                             "1,0,3,99", "--send", "1,0,4,5", "--quiet", "0.3"});
    EXPECT_THAT(lines, testing::Contains("QUIET"));
    EXPECT_TRUE(control.staysQuiet(100ms));
    // The page closed (close frame): only the plug-in remains attached.
    control.sendRecord({1, 0, 13, 1.0});
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 13, 1.0}));
}

TEST_F(Pages, OriginOtherThanThisServerIsRefused)
{
    const std::string self = "http://127.0.0.1:" + std::to_string(server.port);
    EXPECT_EQ(page({"--ui", "1", "--idx", "0", "--origin", self})[0], "OPEN");
    EXPECT_EQ(page({"--ui", "1", "--idx", "0", "--origin", "http://localhost:" + std::to_string(server.port)})[0],
              "OPEN");
    EXPECT_THAT(page({"--ui", "1", "--idx", "0", "--origin", "http://example.com"})[0], HasSubstr("REFUSED"));
    EXPECT_THAT(page({"--ui", "1", "--idx", "0", "--origin", "http://127.0.0.1:1"})[0], HasSubstr("REFUSED"));
}

TEST_F(Pages, HostOtherThanThisServerIsRefused)
{
    // The second line has the right address but lacks the port, which is enough for refusal. A
    // refused peer sees the connection close without a single byte of answer.
    for (const std::string& host : {"Host: example.com:" + std::to_string(server.port), std::string("Host: 127.0.0.1")}) {
        PagePeer raw(server.port);
        raw.send("GET /controller/ws?ui=1&idx=0 HTTP/1.1\r\n" + host +
                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + kSampleKey + "\r\n\r\n");
        EXPECT_TRUE(raw.waitClosed()) << host;
        EXPECT_EQ(raw.bytesReceived(), 0u) << host;
    }
    PagePeer twoHosts(server.port);
    twoHosts.send(upgradeRequest("/controller/ws?ui=1&idx=0", server.port, "Host: example.com\r\n"));
    EXPECT_TRUE(twoHosts.waitClosed());
    EXPECT_EQ(twoHosts.bytesReceived(), 0u);
}

TEST_F(Pages, RequestsWithoutObjectAndFileOrKeysGetNoAnswer)
{
    PagePeer noFile(server.port);
    noFile.send(upgradeRequest("/?ui=1&idx=0", server.port));
    PagePeer noKeys(server.port);
    noKeys.send(upgradeRequest("/controller/ws?ui=1", server.port));
    PagePeer shortKey(server.port);
    shortKey.send("GET /controller/ws?ui=1&idx=0 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                  "\r\nSec-WebSocket-Key: abc\r\n\r\n");
    // All three requests are already sent, so this wait covers the others too and 10 ms is enough
    // for the next check. The outcomes differ: a missing file or idx is met with silence, a
    // malformed key with a close.
    EXPECT_TRUE(noFile.staysQuiet(300ms));
    EXPECT_TRUE(noKeys.staysQuiet(10ms));
    EXPECT_TRUE(shortKey.waitClosed(100ms));
    EXPECT_EQ(shortKey.bytesReceived(), 0u);
}

TEST_F(Pages, MissingInstanceLeavesThePageAttachedToNothing)
{
    // The handshake still succeeds for instance 9, which nobody created; only the page's change
    // goes nowhere.
    const auto lines = page({"--ui", "1", "--idx", "9", "--send", "1,9,12,1", "--quiet", "0.2"});
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "OPEN");
    EXPECT_EQ(lines[2], "QUIET");
    EXPECT_TRUE(control.staysQuiet(50ms));
}

TEST_F(Pages, FramesAreAssembledAcrossSegmentsAndAllFramesOfASegmentCount)
{
    PagePeer raw(server.port);
    ASSERT_TRUE(raw.upgrade("/controller/ws?ui=1&idx=0", server.port));
    // Takes the replay of keys 5 to 27 off the socket; otherwise the last loop would read these
    // records in place of the echoed changes.
    for (int i = 0; i < 23; ++i)
        ASSERT_TRUE(raw.receiveRecord());

    const std::string split = clientFrame(2, Record {1, 0, 5, 1.5}.bytes());
    raw.send(split.substr(0, 3)); // inside the masking key
    // Gives the server time to read the first three bytes on their own, so that the frame really
    // arrives in two reads.
    std::this_thread::sleep_for(30ms);
    raw.send(split.substr(3));
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 5, 1.5}));

    // Three frames in one segment; a longer payload counts by its first 14
    // bytes, a shorter one not at all.
    raw.send(clientFrame(2, Record {1, 0, 6, 2.0}.bytes()) + clientFrame(2, Record {1, 0, 7, 3.0}.bytes()) +
             clientFrame(2, Record {1, 0, 8, 4.0}.bytes(), true, 0x01020304u) + clientFrame(2, "short") +
             clientFrame(2, Record {1, 0, 9, 5.0}.bytes() + std::string(200, 'x')));
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 6, 2.0}));
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 7, 3.0}));
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 8, 4.0}));
    // This payload has 14 + 200 = 214 bytes. That is over 125, so the frame header needs the
    // 16-bit length form, and the payload offset differs from that of the small frames.
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 9, 5.0}));
    EXPECT_TRUE(control.staysQuiet(50ms));
    for (double v : {1.5, 2.0, 3.0, 4.0, 5.0})
        EXPECT_EQ(raw.receiveRecord()->value, v); // its own changes come back
}

TEST_F(Pages, FrameOverThePayloadLimitClosesThePage)
{
    PagePeer raw(server.port);
    ASSERT_TRUE(raw.upgrade("/controller/ws?ui=1&idx=0", server.port));
    raw.send(clientFrame(2, std::string(1025, 'x')));
    EXPECT_TRUE(raw.waitClosed());
    PagePeer huge(server.port);
    ASSERT_TRUE(huge.upgrade("/controller/ws?ui=1&idx=0", server.port));
    // 0xFF is the mask bit plus 127, which announces a 64-bit length, here 2^63 - 1. Neither
    // masking key nor payload follows, so the server has to close on the length alone, without
    // waiting for more.
    huge.send(std::string("\x82\xFF\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)); // 64-bit length
    EXPECT_TRUE(huge.waitClosed());
}

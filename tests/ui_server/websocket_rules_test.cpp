// A page's WebSocket frames as RFC 6455 asks of a server: unmasked frames,
// reserved opcodes and continuation frames outside a fragmented message
// fail the connection; pings are answered with pongs.
#include <gtest/gtest.h>

#include <sstream>

#include "ui_server/UIPeers.h"

using namespace UIPeers;

namespace {

const char kTarget[] = "/controller/ws?ui=1&idx=0";

// A frame with FIN clear.
std::string notFinal(int opcode, const std::string& payload)
{
    std::string f = clientFrame(opcode, payload);
    // Overwrites the whole first header byte, so the FIN bit (0x80) is gone: opcode 2 gives 0x02
    // instead of 0x82. The length, mask and payload bytes after it stay as built.
    f[0] = static_cast<char>(opcode);
    return f;
}

class WebSocketRules : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        ASSERT_EQ(control.registerFor(1), 0);
    }
    // A page attached to control instance 0, its replay read.
    std::unique_ptr<PagePeer> page()
    {
        auto p = std::make_unique<PagePeer>(server.port);
        EXPECT_TRUE(p->upgrade(kTarget, server.port));
        // The replay has to be drained here, or later reads such as the pong check would get
        // replayed bytes first.
        for (int i = 0; i < 23; ++i)
            EXPECT_TRUE(p->receiveRecord());
        return p;
    }
    // Must stay declared before control, whose initialiser reads server.port; members are
    // constructed in declaration order.
    TestServer server;
    PluginPeer control {server.port};
};

} // namespace

TEST_F(WebSocketRules, FramesAServerMustRefuseFailTheConnection)
{
    const std::string record = Record {1, 0, 6, 2.0}.bytes();
    struct Case {
        const char* name;
        std::string frame;
    } const cases[] = {
        {"unmasked binary", clientFrame(2, record, false)},
        {"unmasked close", clientFrame(8, "", false)},
        {"reserved data opcode 3", clientFrame(3, record)},
        {"reserved control opcode 0xB", clientFrame(0xB, record)},
        {"lone continuation", clientFrame(0, record)},
    };
    for (const Case& c : cases) {
        // Each case needs a new page because the previous one's connection has been closed.
        auto p = page();
        p->send(c.frame);
        EXPECT_TRUE(p->waitClosed()) << c.name;
        // Closing is not enough: the record carried by the bad frame must not reach the plugin
        // either.
        EXPECT_TRUE(control.staysQuiet(50ms)) << c.name << ": acted on";
    }
}

TEST_F(WebSocketRules, FragmentedMessagesAreNotRelayedButKeepTheConnection)
{
    auto p = page();
    const std::string record = Record {1, 0, 6, 2.0}.bytes();
    // Splits one record after 7 bytes: a binary frame without FIN, then a final continuation frame
    // with the rest.
    p->send(notFinal(2, record.substr(0, 7)) + clientFrame(0, record.substr(7)));
    p->sendRecord({1, 0, 7, 3.0});
    // Receiving record 7 first shows that the fragmented record 6, sent before it, was not
    // relayed.
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 7, 3.0}));
    EXPECT_FALSE(p->ended());
}

TEST_F(WebSocketRules, PingIsAnsweredWithItsPayload)
{
    auto p = page();
    p->send(clientFrame(9, "are you there"));
    // Two header bytes plus the 13-byte payload; server frames carry no mask key.
    const auto pong = p->receive(2 + 13);
    ASSERT_TRUE(pong);
    // 0x8A is FIN (0x80) plus opcode 0xA, and 0x0D is length 13. The literal is split because the
    // "a" of "are" would otherwise extend the hex escape.
    EXPECT_EQ(*pong, std::string("\x8A\x0D") + "are you there");
    p->sendRecord({1, 0, 8, 4.0});
    EXPECT_EQ(control.receiveRecord(), (Record {1, 0, 8, 4.0}));
}

// python3-websockets' own ping waits for the server's pong.
TEST_F(WebSocketRules, WebsocketsClientGetsItsPong)
{
    const CommandResult result = runCommand({"/usr/bin/python3", pythonPeer(), "--port", std::to_string(server.port),
                                             "--target", kTarget, "--replay", "23", "--ping", "hello", "--timeout", "5"},
                                            20000ms);
    EXPECT_NE(result.output.find("READY\nPONG\n"), std::string::npos) << result.output;
}

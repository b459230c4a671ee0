// Plug-in registrations when a kind's instance numbers are used up, and the
// Host a registration may name.
#include <gtest/gtest.h>

#include "shell/UIServerImpl.h"
#include "ui_server/UIPeers.h"

using namespace UIPeers;

namespace {

const std::string kNoState = "HTTP/1.1 101\r\nInstance: ErrorNoState\r\n\r\n";

class InstanceLimit : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }
    TestServer server;
};

} // namespace

// Numbers are never reused; the last one a kind can hand out is 65534, so
// the 65,536th registration is refused (started near the end: no peer has
// connected yet, so the server's loop has not touched its state).
TEST_F(InstanceLimit, RegistrationAfterTheLastNumberIsRefused)
{
    static_cast<ZEV::UI::Server&>(*server.server).getStateManager().setNextInstance(ZEV::UI::UIID::Control, 65533);
    PluginPeer a(server.port), b(server.port), c(server.port), other(server.port);
    EXPECT_EQ(a.registerFor(1), 65533);
    EXPECT_EQ(b.registerFor(1), 65534);
    EXPECT_EQ(c.registerFor(1), -1);
    EXPECT_EQ(c.answer, kNoState);
    EXPECT_EQ(other.registerFor(0), 0) << "other kinds still have numbers";
    PluginPeer joining(server.port);
    EXPECT_EQ(joining.registerFor(1, 65534), 65534) << "existing instances can still be joined";
}

TEST_F(InstanceLimit, RegistrationNamesNoHostOrThisServer)
{
    const std::string port = std::to_string(server.port);
    struct Case {
        const char* host; // header line, or "" for none
        bool accepted;
    } const cases[] = {
        {"", true},
        {"Host: 127.0.0.1:", true},
        {"Host: localhost:", true},
        {"Host: LOCALHOST:", true},
        {"Host: evil.example:", false},
        {"Host: 127.0.0.1:1", false},
        {"Host: 127.0.0.1", false},
    };
    for (const Case& c : cases) {
        std::string host = c.host;
        if (!host.empty() && host.back() == ':')
            host += port;
        PluginPeer peer(server.port);
        peer.send("GET /register/cpp?ui=1&idx=65535 HTTP/1.1\r\n" + (host.empty() ? "" : host + "\r\n") +
                  "ConnectionType: CPP Protocol\r\n\r\n");
        if (c.accepted) {
            const auto head = peer.receiveHead();
            ASSERT_TRUE(head) << host;
            EXPECT_NE(head->find("CPP Accept Protocol"), std::string::npos) << host;
        } else {
            EXPECT_TRUE(peer.waitClosed()) << host;
            EXPECT_EQ(peer.bytesReceived(), 0u) << host;
        }
    }
    // Two Host lines are not this server either.
    PluginPeer twice(server.port);
    twice.send("GET /register/cpp?ui=1&idx=65535 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: 127.0.0.1:" +
               port + "\r\nConnectionType: CPP Protocol\r\n\r\n");
    EXPECT_TRUE(twice.waitClosed());
    EXPECT_EQ(twice.bytesReceived(), 0u);
}

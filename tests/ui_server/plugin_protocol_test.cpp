// Plug-in connections over raw sockets: registration, relay, replay, names,
// assembly of split and coalesced messages, and what a plug-in may not do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui_server/UIPeers.h"

using namespace UIPeers;
using testing::HasSubstr;
using testing::Not;

namespace {

// Standard output of the test process while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() { testing::internal::CaptureStdout(); }
    // A test that stops early at a failed ASSERT never calls text(). The capture must still be
    // ended then, because GoogleTest allows one standard output capture at a time and the next
    // would abort.
    ~ConsoleCapture()
    {
        if (!taken)
            testing::internal::GetCapturedStdout();
    }
    // Ends the capture as well as returning it, so it can be called once per object, after
    // everything that should be printed has happened.
    std::string text()
    {
        taken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool taken = false;
};

// The control table's values for keys 5 to 27, as a new instance holds them.
const double kControlInitial[] = {12.0, 20.0, 18.0, 0.0, 0.8, 0.0, 0.0,  0.0, 0.0, 90.0, -1.0, 1.0,
                                  0.0,  0.0,  1.0,  1.0, 0.0, 0.0, -1.0, 0.0, 1.0, 0.0,  25.0};
// Tests index the table with key - 5, so a row added or lost would shift or overrun the expected
// values.
static_assert(sizeof kControlInitial / sizeof kControlInitial[0] == 23, "keys 5 to 27");

// GoogleTest builds a new fixture for each test, so each has its own server with numbers starting
// at 0. That is why the first registration of a kind expects instance 0.
class PluginProtocol : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }
    TestServer server;
};

} // namespace

TEST_F(PluginProtocol, RegistrationAnswersAreExact)
{
    PluginPeer first(server.port);
    // Without an instance argument a new instance is made; with one, as for joining below, an
    // existing instance is shared. A refusal comes back as -1.
    EXPECT_EQ(first.registerFor(1), 0);
    EXPECT_EQ(first.answer, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: CPP Accept Protocol\r\nInstance: 0\r\n\r\n");
    PluginPeer second(server.port);
    EXPECT_EQ(second.registerFor(1), 1);
    PluginPeer joining(server.port);
    EXPECT_EQ(joining.registerFor(1, 0), 0);
    PluginPeer spatialiser(server.port);
    EXPECT_EQ(spatialiser.registerFor(3), 0); // numbers count per kind

    PluginPeer missing(server.port);
    EXPECT_EQ(missing.registerFor(1, 7), -1);
    EXPECT_EQ(missing.answer, "HTTP/1.1 101\r\nInstance: ErrorNoState\r\n\r\n");
    // Refused, but left open and attached to nothing: its messages change nothing.
    EXPECT_TRUE(missing.sendRecord({1, 0, 12, 5.0}));
    // Key 0 asks for a replay of the stored values. Key 12 has to come back as its initial 0.0
    // (table index 7), not as the 5.0 the refused peer sent.
    first.sendRecord({1, 0, 0, 0.0});
    for (int key = 5; key <= 27; ++key) {
        auto r = first.receiveRecord();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->value, kControlInitial[key - 5]) << key;
    }
}

TEST_F(PluginProtocol, KindWithoutStateIsAnsweredButNotAttached)
{
    ConsoleCapture console;
    PluginPeer none(server.port);
    // 65535 cannot be a real instance, as the last number handed out is 65534.
    EXPECT_EQ(none.registerFor(4), 65535);
    EXPECT_THAT(console.text(), HasSubstr("SERVER: Cpp Listener state creation/access failed\n"));
}

TEST_F(PluginProtocol, BadOrMissingRegistrationKeysGetNoAnswer)
{
    ConsoleCapture console;
    PluginPeer notNumber(server.port);
    notNumber.send("GET /register/cpp?ui=abc&idx=1 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n");
    PluginPeer noIdx(server.port);
    noIdx.send("GET /register/cpp?ui=1 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n");
    PluginPeer otherPath(server.port);
    otherPath.send("GET /other/cpp?ui=1&idx=65535 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n");
    // The three requests went out before this wait, so it gives the server time for all of them
    // and the later checks can be short.
    EXPECT_TRUE(notNumber.staysQuiet(300ms));
    EXPECT_TRUE(noIdx.staysQuiet(10ms));
    EXPECT_TRUE(otherPath.staysQuiet(10ms));
    EXPECT_THAT(console.text(), HasSubstr("Error: bad argument"));
}

TEST_F(PluginProtocol, RegistrationCarryingAnOriginIsRefused)
{
    PluginPeer fromBrowser(server.port);
    // Browsers add Origin to requests that pages make across sites, and a plug-in has no need of
    // it. The header alone leads to the close here.
    fromBrowser.send("GET /register/cpp?ui=1&idx=65535 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n"
                     "Origin: http://example.com\r\n\r\n");
    EXPECT_TRUE(fromBrowser.waitClosed());
    EXPECT_EQ(fromBrowser.bytesReceived(), 0u);
}

TEST_F(PluginProtocol, ChangeReachesEveryClientOfTheInstanceSenderIncluded)
{
    PluginPeer a(server.port), b(server.port), other(server.port);
    ASSERT_EQ(a.registerFor(0), 0);
    ASSERT_EQ(b.registerFor(0, 0), 0);
    // Same kind but a new instance, so it must hear nothing of the change made in instance 0.
    ASSERT_EQ(other.registerFor(0), 1);
    a.sendRecord({0, 0, 7, 0.25});
    EXPECT_EQ(a.receiveRecord(), (Record {0, 0, 7, 0.25}));
    EXPECT_EQ(b.receiveRecord(), (Record {0, 0, 7, 0.25}));
    EXPECT_TRUE(other.staysQuiet(100ms));
    // Gestures relay like properties; time stamps are consumed.
    a.sendRecord({0, 0, 1, 7.0});
    // Sent between the two gestures on purpose: when b receives key 2 directly after key 1, the
    // time stamp was not relayed.
    a.sendRecord({0, 0, 3, 123.0});
    a.sendRecord({0, 0, 2, 7.0});
    EXPECT_EQ(b.receiveRecord(), (Record {0, 0, 1, 7.0}));
    EXPECT_EQ(b.receiveRecord(), (Record {0, 0, 2, 7.0}));
}

TEST_F(PluginProtocol, MessagesAreAssembledWhateverTheSegments)
{
    PluginPeer a(server.port), b(server.port);
    ASSERT_EQ(a.registerFor(3), 0);
    ASSERT_EQ(b.registerFor(3, 0), 0);

    // One message in reads of 6 and 8 bytes.
    const std::string one = Record {3, 0, 5, 45.0}.bytes();
    // The cut falls after kind, instance and key (three times two bytes), so the whole 8-byte
    // value is still outstanding. The pause keeps the two parts from being read together.
    a.send(one.substr(0, 6));
    std::this_thread::sleep_for(30ms);
    a.send(one.substr(6));
    EXPECT_EQ(b.receiveRecord(), (Record {3, 0, 5, 45.0}));

    // Three messages in one segment, the third split over the next.
    const std::string three =
        Record {3, 0, 6, 1.0}.bytes() + Record {3, 0, 7, 2.0}.bytes() + Record {3, 0, 8, 3.0}.bytes();
    // 33 = 2 * 14 + 5: two whole messages and five bytes of the third, which ends in the middle of
    // its key field.
    a.send(three.substr(0, 33));
    std::this_thread::sleep_for(30ms);
    a.send(three.substr(33));
    EXPECT_EQ(b.receiveRecord(), (Record {3, 0, 6, 1.0}));
    EXPECT_EQ(b.receiveRecord(), (Record {3, 0, 7, 2.0}));
    EXPECT_EQ(b.receiveRecord(), (Record {3, 0, 8, 3.0}));
    EXPECT_TRUE(b.staysQuiet(50ms));
}

TEST_F(PluginProtocol, NameWithItsBytesInOneSegmentIsSetAndRelayedToPluginsOnly)
{
    PluginPeer a(server.port), b(server.port);
    ASSERT_EQ(a.registerFor(1), 0);
    ASSERT_EQ(b.registerFor(1, 0), 0);
    PagePeer page(server.port);
    ASSERT_TRUE(page.upgrade("/controller/ws?ui=1&idx=0", server.port));
    for (int i = 0; i < 23; ++i)
        ASSERT_TRUE(page.receiveRecord()); // replay

    // Key 4 (value 8), "Helmix 1" and its zero, then a message: one segment.
    // The name applies to the registration, whatever the message says.
    const std::string name("Helmix 1\0", 9);
    // The value of key 4 is the number of bytes that follow, ending zero included: 9 for this
    // name. The message claims instance 9, yet the relayed record below carries instance 0, the
    // one registered.
    a.send(Record {1, 9, 4, 9.0}.bytes() + name + Record {1, 0, 12, 30.0}.bytes());
    for (PluginPeer* peer : {&a, &b}) {
        EXPECT_EQ(peer->receiveRecord(), (Record {1, 0, 4, 9.0}));
        EXPECT_EQ(peer->receive(9), name);
        EXPECT_EQ(peer->receiveRecord(), (Record {1, 0, 12, 30.0}));
    }
    EXPECT_EQ(page.receiveRecord(), (Record {1, 0, 12, 30.0})); // no name for pages

    // A replay to a plug-in ends with the name; name bytes may come split.
    PluginPeer late(server.port);
    ASSERT_EQ(late.registerFor(1, 0), 0);
    late.sendRecord({1, 0, 0, 0.0});
    for (int key = 5; key <= 27; ++key)
        ASSERT_TRUE(late.receiveRecord());
    EXPECT_EQ(late.receiveRecord(), (Record {1, 0, 4, 9.0}));
    EXPECT_EQ(late.receive(9), name);

    // The explicit length keeps the ending zero, which conversion from a plain C string would
    // drop.
    const std::string second("Mix\0", 4);
    a.send(Record {1, 0, 4, 4.0}.bytes() + second.substr(0, 2));
    std::this_thread::sleep_for(30ms);
    // The rest of the name shares a segment with a new message, so the server has to stop the name
    // after exactly four bytes and read records again from there.
    a.send(second.substr(2) + Record {1, 0, 13, 1.0}.bytes());
    EXPECT_EQ(b.receiveRecord(), (Record {1, 0, 4, 4.0}));
    EXPECT_EQ(b.receive(4), second);
    EXPECT_EQ(b.receiveRecord(), (Record {1, 0, 13, 1.0}));
}

TEST_F(PluginProtocol, ReplayAfterKeyZeroHoldsTheStoredValues)
{
    PluginPeer a(server.port);
    ASSERT_EQ(a.registerFor(1), 0);
    a.sendRecord({1, 0, 12, 30.0});
    // The sender hears its own change too. Taking it off first lets the replay start at key 5.
    ASSERT_TRUE(a.receiveRecord());
    a.sendRecord({1, 0, 0, 0.0});
    for (int key = 5; key <= 27; ++key) {
        const auto r = a.receiveRecord();
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, (Record {1, 0, static_cast<uint16_t>(key), key == 12 ? 30.0 : kControlInitial[key - 5]}));
    }
    EXPECT_TRUE(a.staysQuiet(50ms)); // no name set: nothing follows
}

TEST_F(PluginProtocol, ConnectionActsOnlyOnItsOwnInstanceWithFiniteValues)
{
    ConsoleCapture console;
    PluginPeer a(server.port), b(server.port);
    ASSERT_EQ(a.registerFor(0), 0);
    ASSERT_EQ(b.registerFor(0), 1);
    const double inf = std::numeric_limits<double>::infinity();
    a.sendRecord({0, 1, 5, 9.0});  // b's instance
    a.sendRecord({1, 0, 5, 9.0});  // another kind
    a.sendRecord({7, 0, 5, 9.0});  // no such kind
    a.sendRecord({0, 0, 5, std::nan("")});
    a.sendRecord({0, 0, 6, inf});
    a.sendRecord({0, 0, 30, 1.0}); // a key the converter lacks
    a.sendRecord({0, 0, 7, 2.0});  // the only change that counts
    // One connection's messages are handled in order, so getting key 7 first shows that none of
    // the six before it was relayed.
    EXPECT_EQ(a.receiveRecord(), (Record {0, 0, 7, 2.0}));
    EXPECT_TRUE(b.staysQuiet(100ms));
    // Silence alone would not show that b's state was left alone; the replay does, with key 5
    // still 0.0 and not 9.0.
    b.sendRecord({0, 1, 0, 0.0});
    for (int key = 5; key <= 10; ++key)
        EXPECT_EQ(b.receiveRecord(), (Record {0, 1, static_cast<uint16_t>(key), 0.0}));
    const std::string out = console.text();
    EXPECT_THAT(out, HasSubstr("SERVER: no prop exists for uiid : 0 Property ID 30 Value 1\n"));
    EXPECT_THAT(out, Not(HasSubstr("uiid : 7")));
}

TEST_F(PluginProtocol, NameLengthOutsideOneTo65535ClosesTheConnection)
{
    PluginPeer keeper(server.port); // holds instance 0 of the encoder kind
    // Without this peer the instance would vanish when the first bad connection closes, and the
    // next round could not join instance 0.
    ASSERT_EQ(keeper.registerFor(2), 0);
    // Covers both sides of the range, a fraction and NaN. The value arrives as a double, and
    // converting NaN to an integer is undefined in C++, so it has to be checked before conversion.
    for (double length : {0.0, -3.0, 65536.0, 2.5, std::nan("")}) {
        PluginPeer a(server.port);
        ASSERT_EQ(a.registerFor(2, 0), 0) << length;
        a.sendRecord({2, 0, 4, length});
        EXPECT_TRUE(a.waitClosed(2000ms)) << length;
    }
    PluginPeer longest(server.port);
    ASSERT_EQ(longest.registerFor(2, 0), 0);
    longest.sendRecord({2, 0, 4, 65535.0});
    // 65534 letters and the zero make 65535 bytes, the largest length that is accepted.
    longest.send(std::string(65534, 'n') + '\0');
    EXPECT_EQ(longest.receiveRecord(), (Record {2, 0, 4, 65535.0}));
    EXPECT_EQ(longest.receive(65535)->size(), 65535u);
}

TEST_F(PluginProtocol, ClosedConnectionIsDetachedAndItsInstanceDropped)
{
    auto a = std::make_unique<PluginPeer>(server.port);
    PluginPeer b(server.port);
    ASSERT_EQ(a->registerFor(1), 0);
    ASSERT_EQ(b.registerFor(1, 0), 0);
    a.reset();
    std::this_thread::sleep_for(100ms);
    b.sendRecord({1, 0, 12, 3.0});
    EXPECT_EQ(b.receiveRecord(), (Record {1, 0, 12, 3.0}));
    b.close();
    // Once nobody is attached the instance is gone and numbers go on.
    EXPECT_TRUE(waitUntil([&] {
        PluginPeer probe(server.port);
        return probe.registerFor(1, 0) == -1;
    }, 2000ms));
    PluginPeer c(server.port);
    // The new instance is 1, not 0: a dropped number is not handed out again.
    EXPECT_EQ(c.registerFor(1), 1);
}

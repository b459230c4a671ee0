// The client against a scripted server on loopback (a python peer that sends
// exactly the bytes and segments a test asks for).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui_client/ClientEvents.h"

using namespace UIPeers;
using ZEV::UI::IClient;
using ZEV::UI::Status;
using ZEV::UI::UIID;

namespace {

// A complete acceptance for instance 3; the empty line at its end is what finishes the answer.
const std::string kAccept3 = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: CPP Accept Protocol\r\nInstance: 3\r\n\r\n";

// Runs the peer as a child process and talks to it in lines: script commands go in, and its
// reports come back.
class ScriptedServer {
public:
    ScriptedServer()
        : peer({"/usr/bin/python3", sourcePath("tests/ui_client/peers/scripted_server.py")})
    {
        const auto line = peer.readLineStartingWith("PORT ", 5000ms);
        // The port stays 0 if no PORT line comes within five seconds, so a test can check it
        // before connecting.
        port = line ? static_cast<unsigned short>(std::stoi(line->substr(5))) : 0;
    }
    // Queues script lines; the peer runs them as the client goes along.
    void script(const std::vector<std::string>& lines)
    {
        for (const auto& l : lines)
            peer.writeLine(l);
    }
    // Takes the next report with this prefix, waiting up to five seconds; the result is empty if
    // none comes.
    std::optional<std::string> line(const std::string& prefix) { return peer.readLineStartingWith(prefix, 5000ms); }

    ChildProcess peer;
    unsigned short port = 0;
};

// Hex keeps line breaks and zero bytes in the payload from cutting the script line short.
std::string send(const std::string& bytes) { return "SEND " + toHex(bytes); }

// The client is a local of each test, so it is destroyed before these members. That order matters
// because its destruction still calls onClose, which writes to events.
class Scripted : public testing::Test {
protected:
    std::unique_ptr<IClient> connect(UIID uiid = UIID::Spatialiser)
    {
        auto handler = events.handler();
        return IClient::createClient("127.0.0.1", server.port, handler, uiid);
    }
    ScriptedServer server;
    ClientEvents events;
};

} // namespace

TEST_F(Scripted, RegistersWithTheExactRequestAndTakesAMessageInTheSameSegment)
{
    ASSERT_NE(server.port, 0);
    // Answer and message go out in one SEND, so the client must keep and parse what follows the
    // empty line instead of dropping it with the answer.
    server.script({"ACCEPT", "REQUEST", send(kAccept3 + Record {3, 3, 9, 0.5}.bytes())});
    auto client = connect();
    EXPECT_EQ(client->getStatus(), Status::Ready);
    EXPECT_EQ(client->getInstance(), 3);
    const auto request = server.line("REQUEST ");
    ASSERT_TRUE(request);
    // The request names no instance, which shows up as idx=65535; substr(8) removes the "REQUEST "
    // prefix.
    EXPECT_EQ(fromHex(request->substr(8)),
              "GET /register/cpp?ui=3&idx=65535 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return events.messageCount() == 1; }, 2000ms));
    EXPECT_EQ(events.messagesSeen()[0], (Record {3, 3, 9, 0.5}));
    // Read without a wait of its own: onInstance must have run by the time the message has been
    // seen.
    EXPECT_EQ(events.instancesSeen(), std::vector<int> {3});
    EXPECT_TRUE(events.callbacksOnOneOtherThread());
}

TEST_F(Scripted, MessageInReadsOfFiveFiveAndFourBytesArrivesOnce)
{
    // Fourteen bytes, cut at 5 and 10 so that no single segment holds a whole message.
    const std::string m = Record {3, 3, 7, 2.25}.bytes();
    // The peer reads the client's message once it has sent ten bytes: its
    // READ line says they are out. The last four follow only when asked.
    server.script({"ACCEPT", "REQUEST", send(kAccept3), "SLEEP 50", send(m.substr(0, 5)), "SLEEP 50",
                   send(m.substr(5, 5)), "READ 14"});
    auto client = connect();
    ASSERT_EQ(client->getStatus(), Status::Ready);
    ASSERT_EQ(client->send(5, 1.0), Status::Success);
    ASSERT_TRUE(server.line("READ ")) << "the peer did not get as far as ten bytes";
    // A fixed wait: shows that ten of fourteen bytes give no message.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(events.messageCount(), 0u);
    server.script({send(m.substr(10))});
    ASSERT_TRUE(waitUntil([&] { return events.messageCount() == 1; }, 2000ms));
    EXPECT_EQ(events.messagesSeen()[0], (Record {3, 3, 7, 2.25}));
}

TEST_F(Scripted, NameSplitFourAndTwoArrivesOnceThenMessagesResume)
{
    // The length 6 counts the five letters and the closing zero.
    const std::string announce = Record {3, 3, 4, 6.0}.bytes();
    // The explicit size keeps the zero byte; built from the literal alone, the string would end
    // after "e".
    const std::string name("abcde\0", 6);
    // The first segment ends after "abcd". The second begins with "e" and the zero and goes on
    // with a message, so the client must take exactly two bytes as name before it reads records
    // again.
    server.script({"ACCEPT", "REQUEST", send(kAccept3), "SLEEP 50", send(announce + name.substr(0, 4)),
                   "SLEEP 100", send(name.substr(4) + Record {3, 3, 8, 1.0}.bytes())});
    auto client = connect();
    ASSERT_EQ(client->getStatus(), Status::Ready);
    ASSERT_TRUE(waitUntil([&] { return events.messageCount() == 1; }, 2000ms));
    // No wait is needed here: the name precedes the message in the stream, so it must have been
    // reported first.
    ASSERT_EQ(events.nameCount(), 1u);
    EXPECT_EQ(events.namesSeen()[0], "abcde");
    EXPECT_EQ(events.messagesSeen()[0], (Record {3, 3, 8, 1.0})); // the key 4 message itself is not passed on
}

TEST_F(Scripted, AnswerSplitBeforeItsEmptyLineIsReadyOnlyWhenComplete)
{
    // The first line of the answer takes 34 bytes with its line break, so a cut at 40 falls inside
    // the word "Upgrade".
    server.script({"ACCEPT", "REQUEST", send(kAccept3.substr(0, 40)), "SLEEP 300", send(kAccept3.substr(40))});
    const auto start = Clock::now();
    auto client = connect();
    // Shows that createClient blocks until the rest arrives; 250 ms leaves some slack below the
    // 300 ms pause.
    EXPECT_GE(Clock::now() - start, 250ms);
    EXPECT_EQ(client->getStatus(), Status::Ready);
    EXPECT_EQ(client->getInstance(), 3);
    // onHttpResponse runs once for each of the two pieces, not once for the whole answer.
    EXPECT_EQ(events.answerReads.load(), 2);
}

TEST_F(Scripted, RefusalAndBadAnswersLeaveTheClientConnectedWithoutInstance)
{
    // An instance that is not a number, in an answer without the Upgrade line: the connection
    // stays open, but the client gets no instance and refuses to send.
    server.script({"ACCEPT", "REQUEST", send("HTTP/1.1 101\r\nInstance: ErrorNoState\r\n\r\n")});
    auto handler = events.handler();
    const auto start = Clock::now();
    auto refused = IClient::createClient("127.0.0.1", server.port, handler, UIID::Control, 7);
    EXPECT_LT(Clock::now() - start, 900ms); // a definite answer ends the wait
    EXPECT_EQ(refused->getStatus(), Status::Connected);
    EXPECT_EQ(refused->getInstance(), 65535);
    EXPECT_EQ(events.instancesSeen(), std::vector<int> {65535});
    EXPECT_EQ(refused->send(5, 1.0), Status::NoState);
    EXPECT_EQ(refused->getState(), Status::NoState);
    EXPECT_EQ(refused->setName("x"), Status::NameFailed);

    // The second answer looks like an acceptance but its instance is no number. It needs a peer of
    // its own, since the first one is still serving the refused client.
    ScriptedServer other;
    other.script({"ACCEPT", "REQUEST", send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: CPP Accept Protocol\r\n"
                                            "Instance: none\r\n\r\n")});
    // Captures only around createClient, so the complaint must be printed before that call
    // returns.
    testing::internal::CaptureStdout();
    auto handler2 = events.handler();
    auto bad = IClient::createClient("127.0.0.1", other.port, handler2, UIID::Control);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(bad->getStatus(), Status::Connected);
    EXPECT_THAT(out, testing::HasSubstr("Invalid argument to init instance in Client\n"));
}

TEST_F(Scripted, ServerThatClosesClosesTheClientOnTheIOThread)
{
    // The pause lets the test see Ready before the peer closes the connection.
    server.script({"ACCEPT", "REQUEST", send(kAccept3), "SLEEP 100", "CLOSE"});
    auto client = connect();
    ASSERT_EQ(client->getStatus(), Status::Ready);
    ASSERT_TRUE(waitUntil([&] { return events.closeCount() == 1; }, 3000ms));
    EXPECT_EQ(client->getStatus(), Status::Closed);
    EXPECT_NE(events.closeThreadsSeen()[0], std::this_thread::get_id());
    EXPECT_EQ(client->send(5, 1.0), Status::NoState);
    client.reset(); // the handles are not closed twice; onClose comes once more, here
    ASSERT_EQ(events.closeCount(), 2u);
    EXPECT_EQ(events.closeThreadsSeen()[1], std::this_thread::get_id());
}

// Each length gets its own peer and events, so the counts start from zero. The cases are zero, one
// above the limit, a fraction and a negative number.
TEST_F(Scripted, NameLengthOutsideOneTo65535ClosesTheClient)
{
    for (double length : {0.0, 65536.0, 2.5, -1.0}) {
        ScriptedServer peer;
        ClientEvents seen;
        // The key 9 record follows directly, so a client that merely skipped the bad announcement
        // would deliver it and fail the zero message count below.
        peer.script({"ACCEPT", "REQUEST", send(kAccept3 + Record {3, 3, 4, length}.bytes() +
                                               Record {3, 3, 9, 1.0}.bytes())});
        auto handler = seen.handler();
        auto client = IClient::createClient("127.0.0.1", peer.port, handler, UIID::Spatialiser);
        EXPECT_TRUE(waitUntil([&] { return seen.closeCount() == 1; }, 3000ms)) << length;
        EXPECT_EQ(client->getStatus(), Status::Closed) << length;
        EXPECT_EQ(seen.messageCount(), 0u) << length;
    }
}

TEST_F(Scripted, SetNameQueuesTheAnnouncementAndTheBytesTogether)
{
    // The sizes are announcement plus name: 14 + 31 for thirty characters and a zero, 14 + 1 for
    // the empty name, then a plain 14-byte message.
    server.script({"ACCEPT", "REQUEST", send(kAccept3), "READ 45", "READ 15", "READ 14"});
    auto client = connect();
    ASSERT_EQ(client->getStatus(), Status::Ready);
    EXPECT_EQ(client->setName("Pannora source 1 of the mix 30"), Status::Success); // 30 characters
    EXPECT_EQ(client->setName(""), Status::Success);
    EXPECT_EQ(client->send(26, 2.0), Status::Success);
    // Each call takes one READ report off the peer's output, so the order of these three lines
    // must match the script.
    const auto name = server.line("READ ");
    const auto empty = server.line("READ ");
    const auto message = server.line("READ ");
    ASSERT_TRUE(name && empty && message);
    const Record announceName {3, 3, 4, 31.0}, announceEmpty {3, 3, 4, 1.0}, change {3, 3, 26, 2.0};
    EXPECT_EQ(fromHex(name->substr(5)), announceName.bytes() + std::string("Pannora source 1 of the mix 30\0", 31));
    EXPECT_EQ(fromHex(empty->substr(5)), announceEmpty.bytes() + std::string(1, '\0'));
    EXPECT_EQ(fromHex(message->substr(5)), change.bytes());
    // With its zero this name needs 65536 bytes, one more than an announcement may state.
    EXPECT_EQ(client->setName(std::string(65535, 'n').c_str()), Status::NameTooLong);
}

// 65535 means "no instance" to both sides: an answer that "accepts" with it
// is a refusal, not a registration.
TEST_F(Scripted, AcceptanceWithInstance65535IsARefusal)
{
    server.script({"ACCEPT", "REQUEST",
                   send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: CPP Accept Protocol\r\nInstance: 65535\r\n\r\n")});
    auto client = connect(UIID::Control);
    // Only Ready is ruled out here; the checks below pin down that there is no instance and that
    // sending is refused.
    EXPECT_NE(client->getStatus(), Status::Ready);
    EXPECT_EQ(client->getInstance(), 65535);
    EXPECT_EQ(client->send(5, 1.0), Status::NoState);
}

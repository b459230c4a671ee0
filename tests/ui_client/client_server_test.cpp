// The client against the real UI server: registration, relay, replay and
// names; no server; a server that goes away; a full queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "shell/ClientIOThread.h"
#include "ui_client/ClientEvents.h"

using namespace UIPeers;
using ZEV::UI::IClient;
using ZEV::UI::Status;
using ZEV::UI::UIID;

namespace {

// Gives each test its own running server. If the assertion in SetUp fails, the test body is
// skipped.
class WithServer : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }

    // A negative instance leaves the argument out, which asks for a new instance. Zero is passed
    // on, because it is a real instance that a client can join.
    std::unique_ptr<IClient> client(ClientEvents& events, UIID uiid, int instance = -1)
    {
        auto handler = events.handler();
        return instance < 0
                   ? IClient::createClient("127.0.0.1", server.port, handler, uiid)
                   : IClient::createClient("127.0.0.1", server.port, handler, uiid,
                                           static_cast<unsigned short>(instance));
    }

    TestServer server;
};

// A port nothing listens on (bound, never listening, so no one takes it).
struct DeadPort {
    // Stays open for the object's lifetime to keep the port reserved, so a DeadPort must outlive
    // the connection attempt.
    int fd;
    unsigned short port;
    DeadPort()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so sin_port is 0 and bind lets the system pick a free port; getsockname then
        // tells which one.
        sockaddr_in at {};
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t length = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
        port = ntohs(at.sin_port);
    }
    ~DeadPort() { ::close(fd); }
};

} // namespace

// Two clients share instance 0 of one UI: the first creates it and the second joins. A change and
// a name must reach both, and the state asked for by the second must hold what the first has set.
TEST_F(WithServer, ClientsRegisterRelayReplayAndName)
{
    ClientEvents first, second;
    auto a = client(first, UIID::Control);
    ASSERT_EQ(a->getStatus(), Status::Ready);
    EXPECT_EQ(a->getInstance(), 0);
    auto b = client(second, UIID::Control, 0);
    ASSERT_EQ(b->getStatus(), Status::Ready);
    EXPECT_EQ(b->getInstance(), 0);
    // onInstance follows Ready on the I/O thread.
    EXPECT_TRUE(waitUntil([&] { return first.instancesSeen() == std::vector<int> {0}; }, 1000ms));

    EXPECT_EQ(a->send(12, 30.0), Status::Success);
    // Waits for both clients, since the relay reaches each one on its own connection.
    ASSERT_TRUE(waitUntil([&] { return first.messageCount() == 1 && second.messageCount() == 1; }, 2000ms));
    EXPECT_EQ(second.messagesSeen()[0], (Record {1, 0, 12, 30.0}));
    EXPECT_EQ(first.messagesSeen()[0], (Record {1, 0, 12, 30.0})); // its own change comes back

    EXPECT_EQ(a->setName("Helmix"), Status::Success);
    ASSERT_TRUE(waitUntil([&] { return first.nameCount() == 1 && second.nameCount() == 1; }, 2000ms));
    EXPECT_EQ(second.namesSeen()[0], "Helmix");

    // Asks the server to replay the state to this client. The totals include what was relayed
    // before: 1 + 23 messages and 1 + 1 names.
    EXPECT_EQ(b->getState(), Status::Success);
    ASSERT_TRUE(waitUntil([&] { return second.messageCount() == 24 && second.nameCount() == 2; }, 2000ms));
    // Index 0 is the earlier relay, so the replay starts at index 1 with key 5. Key 12 comes seven
    // places later and carries the changed value 30.
    EXPECT_EQ(second.messagesSeen()[1], (Record {1, 0, 5, 12.0}));
    EXPECT_EQ(second.messagesSeen()[8], (Record {1, 0, 12, 30.0}));
    EXPECT_EQ(second.namesSeen()[1], "Helmix");
    EXPECT_TRUE(first.callbacksOnOneOtherThread());
    EXPECT_GE(first.written.load(), 3); // registration, change, name

    // Destroying the client runs onClose on the calling thread before reset returns, so the count
    // can be checked without waiting.
    b.reset();
    ASSERT_EQ(second.closeCount(), 1u);
    EXPECT_EQ(second.closeThreadsSeen()[0], std::this_thread::get_id());
}

TEST_F(WithServer, JoiningAMissingInstanceIsRefused)
{
    ClientEvents events;
    // The server is fresh and has no instance 7, so the client stays connected but gets 65535 as
    // its instance.
    auto c = client(events, UIID::Converter, 7);
    EXPECT_EQ(c->getStatus(), Status::Connected);
    EXPECT_EQ(c->getInstance(), 65535);
    EXPECT_EQ(events.instancesSeen(), std::vector<int> {65535});
}

TEST(ClientWithoutServer, ConnectFailureIsReportedAndNothingRegisters)
{
    DeadPort dead;
    ClientEvents events;
    auto handler = events.handler();
    testing::internal::CaptureStdout();
    const auto start = Clock::now();
    auto c = IClient::createClient("127.0.0.1", dead.port, handler, UIID::Spatialiser);
    const auto took = Clock::now() - start;
    const std::string out = testing::internal::GetCapturedStdout();
    // Bounds how long a failing createClient may hold up its caller.
    EXPECT_LT(took, 2100ms);
    EXPECT_EQ(c->getStatus(), Status::ConnectFailed);
    // The status is the negated errno value, and 111 is the Linux number for a refused connection.
    EXPECT_THAT(out, testing::HasSubstr("CLIENT: Connected failed with status: -111\n")); // ECONNREFUSED
    EXPECT_EQ(c->send(5, 1.0), Status::NoState);
    EXPECT_EQ(c->getState(), Status::NoState);
    EXPECT_EQ(c->setName("x"), Status::NameFailed);
    EXPECT_EQ(events.written.load(), 0);
    c.reset();
    // onClose comes on destruction even for a client that never got a connection.
    EXPECT_EQ(events.closeCount(), 1u);
}

TEST(ClientWithoutServer, HostThatIsNoIPv4AddressFailsAtOnce)
{
    ClientEvents events;
    auto handler = events.handler();
    for (const char* host : {"localhost", "300.1.2.3", ""}) {
        auto c = IClient::createClient(host, 22222, handler, UIID::Control);
        EXPECT_EQ(c->getStatus(), Status::AddressFailed) << host;
    }
}

TEST_F(WithServer, ServerGoingAwayClosesTheClient)
{
    ClientEvents events;
    auto c = client(events, UIID::Spatialiser);
    ASSERT_EQ(c->getStatus(), Status::Ready);
    // Takes the server down while the client is still registered, so the close must be noticed on
    // the I/O thread.
    server.server.reset();
    ASSERT_TRUE(waitUntil([&] { return events.closeCount() == 1; }, 3000ms));
    EXPECT_EQ(c->getStatus(), Status::Closed);
    EXPECT_NE(events.closeThreadsSeen()[0], std::this_thread::get_id());
}

// Fills the send queue while the I/O thread is kept busy, then lets it drain and checks that
// exactly the accepted messages arrive, in order.
TEST_F(WithServer, FullQueueRefusesAndRecoversOnceWritten)
{
    ClientEvents events;
    auto c = client(events, UIID::Spatialiser);
    ASSERT_EQ(c->getStatus(), Status::Ready);
    PluginPeer observer(server.port);
    ASSERT_EQ(observer.registerFor(3, 0), 0);

    // Hold the I/O thread so that nothing is written meanwhile.
    std::atomic<bool> hold {true}, holding {false};
    auto* io = ZEV::UI::ClientIOThread::get();
    // The task spins on the shared I/O thread until hold is cleared. It uses local variables by
    // reference, so hold must be cleared before they go out of scope.
    ASSERT_EQ(io->runOnIOThread(nullptr, [&](void*) {
        holding = true;
        while (hold)
            std::this_thread::yield();
    }), 0);
    // Sending may start only once the task is running; before that the I/O thread could still
    // write and free places in the queue.
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }, 2000ms));
    // Exactly 128 messages fit, values 0 to 127, so the next one is refused.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(c->send(5, i), Status::Success) << i;
    EXPECT_EQ(c->send(5, 128), Status::QueueFull);
    EXPECT_EQ(c->getState(), Status::Success); // refused too, but reported as sent
    hold = false;

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(observer.receiveRecord(), (Record {3, 0, 5, static_cast<double>(i)}));
    // 129 is the registration plus the 128 queued messages. Waiting for it makes sure the queue
    // has room again before the next send.
    ASSERT_TRUE(waitUntil([&] { return events.written.load() >= 129; }, 2000ms));
    EXPECT_EQ(c->send(5, 500.0), Status::Success);
    // Coming straight after 127, this record also shows that the refused value 128 was never sent.
    EXPECT_EQ(observer.receiveRecord(), (Record {3, 0, 5, 500.0}));
}

TEST_F(WithServer, ManyClientsOfTheProcessShareOneIOThread)
{
    // Held by pointer because a struct with a mutex cannot be moved when the vector grows, and the
    // handlers keep its address. Declared before clients, so it is destroyed after them.
    std::vector<std::unique_ptr<ClientEvents>> events;
    std::vector<std::unique_ptr<IClient>> clients;
    for (int i = 0; i < 6; ++i) {
        events.push_back(std::make_unique<ClientEvents>());
        // The first client creates instance 0 and the other five join it, so one change reaches
        // all six.
        clients.push_back(client(*events.back(), UIID::Converter, i == 0 ? -1 : 0));
        ASSERT_EQ(clients.back()->getStatus(), Status::Ready);
    }
    clients[0]->send(6, 1.0);
    for (auto& e : events)
        ASSERT_TRUE(waitUntil([&] { return e->messageCount() == 1; }, 2000ms));
    std::set<std::thread::id> threads;
    for (auto& e : events)
        {
            // Reads the vector directly, so it must take the lock the callbacks use.
            std::lock_guard<std::mutex> g(e->lock);
            threads.insert(e->callbackThreads.begin(), e->callbackThreads.end());
        }
    // Ids from all six clients go into one set, so a single entry means they share the thread.
    EXPECT_EQ(threads.size(), 1u);
    // Destroyed in any order, from other threads.
    std::vector<std::thread> closers;
    // Each thread resets a different element and the vector itself does not change, so the closers
    // need no lock among themselves.
    for (auto& c : clients)
        closers.emplace_back([&c] { c.reset(); });
    for (auto& t : closers)
        t.join();
    // Each reset has returned once the threads are joined, so onClose must have run exactly once
    // per client.
    for (auto& e : events)
        EXPECT_EQ(e->closeCount(), 1u);
}

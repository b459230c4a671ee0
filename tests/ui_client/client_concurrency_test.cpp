// Sending from several threads at once, names included: the server sees only
// well-formed messages; and send() allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "support/AllocationCounter.h"
#include "ui_client/ClientEvents.h"

using namespace UIPeers;
using ZEV::UI::IClient;
using ZEV::UI::Status;
using ZEV::UI::UIID;


namespace {

// The number keeps the names distinct, and the padding varies their length: i = 40 adds 1480
// letters, while i = 41 wraps round to 17.
std::string nameOf(int i) { return "name " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i * 37 % 1500), 'n'); }

} // namespace

// Four threads send counters, each on its own key from 5 to 8, while a fifth sets names. An
// observer reads the relayed bytes, where a name torn apart by another thread's message would show
// up as a bad name or a bad record.
TEST(ClientConcurrency, FourSendersAndSetNameGiveOnlyWellFormedMessages)
{
    TestServer server;
    ASSERT_TRUE(server.running());
    ClientEvents events;
    auto handler = events.handler();
    auto client = IClient::createClient("127.0.0.1", server.port, handler, UIID::Spatialiser);
    ASSERT_EQ(client->getStatus(), Status::Ready);
    PluginPeer observer(server.port);
    ASSERT_EQ(observer.registerFor(3, 0), 0);

    constexpr int kSenders = 4;
    constexpr int kEach = 1500;
    constexpr int kNames = 60;
    std::set<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.insert(nameOf(i));

    std::vector<std::thread> threads;
    for (int s = 0; s < kSenders; ++s)
        threads.emplace_back([&, s] {
            // A refused send is repeated with the same value, so each key must carry 0 to 1499
            // without gaps or repeats.
            for (int v = 0; v < kEach; ++v)
                while (client->send(static_cast<unsigned short>(5 + s), v) != Status::Success)
                    std::this_thread::yield();
        });
    threads.emplace_back([&] {
        for (int i = 0; i < kNames; ++i)
            EXPECT_EQ(client->setName(nameOf(i).c_str()), Status::Success);
    });

    // The observer follows the relayed stream: records, and raw names after key 4.
    std::map<int, int> next;
    int namesSeen = 0;
    std::string error;
    const auto end = Clock::now() + 30s;
    // The size check is needed because any_of is false on an empty map, which would look like four
    // finished senders. The deadline is tested between records, so a last receive can run past it.
    while ((next.size() < kSenders || std::any_of(next.begin(), next.end(), [](auto& n) { return n.second < kEach; }) ||
            namesSeen < kNames) &&
           Clock::now() < end && error.empty()) {
        const auto r = observer.receiveRecord(5000ms);
        if (!r) {
            error = "stream ended";
            break;
        }
        if (r->uiid != 3 || r->instance != 0) {
            error = "foreign record";
        } else if (r->key == 4) {
            // The value of a key 4 record is the byte count of the name that follows, its closing
            // zero included. Those bytes must be taken off the stream before the next record can
            // be read.
            const auto bytes = observer.receive(static_cast<std::size_t>(r->value));
            if (!bytes || bytes->back() != '\0' || !names.count(bytes->substr(0, bytes->size() - 1)))
                error = "bad name";
            ++namesSeen;
        } else if (r->key >= 5 && r->key < 5 + kSenders) {
            // A key seen for the first time starts at 0 in the map, which is also the first value
            // its sender sends.
            if (r->value != next[r->key])
                error = "key " + std::to_string(r->key) + " out of order";
            ++next[r->key];
        } else {
            error = "unexpected key " + std::to_string(r->key);
        }
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(namesSeen, kNames);
    for (int s = 0; s < kSenders; ++s)
        EXPECT_EQ(next[5 + s], kEach);
}

// Measures the sends alone: the client is created before the scope opens, and the count is taken
// before it ends.
TEST(ClientConcurrency, SendAllocatesNothing)
{
    TestServer server;
    ASSERT_TRUE(server.running());
    ClientEvents events;
    auto handler = events.handler();
    auto client = IClient::createClient("127.0.0.1", server.port, handler, UIID::Converter);
    ASSERT_EQ(client->getStatus(), Status::Ready);
    int sent = 0;
    long allocations = 0;
    {
        ZEVTest::AllocationScope scope;
        for (int i = 0; i < 1000; ++i)
            sent += client->send(5, i) == Status::Success;
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    // Sends in this loop are not repeated when refused, so not all 1000 need succeed. Requiring
    // more than 100 keeps the zero from resting mostly on refused calls.
    EXPECT_GT(sent, 100);
}

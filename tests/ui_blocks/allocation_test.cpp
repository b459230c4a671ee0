// The queue, ring and pool paths allocate nothing after construction.
// Counts every operator new made on the testing thread.
#include <gtest/gtest.h>

#include <memory>

#include "shell/MPMCQ.h"
#include "shell/SPSCQ.h"
#include "shell/TPool.h"
#include "shell/WebSocketFrame.h"
#include "support/AllocationCounter.h"

namespace {

using ZEVTest::AllocationScope;

struct SocketMessage {
    unsigned char data[1024];
    unsigned long length;
};

struct Connection {
    unsigned char buffer[64];
};

// Fills, overfills and drains each container three times, so the refusing paths and the reuse of
// slots are measured as well as the plain ones.
TEST(Allocation, QueueRingAndPoolPathsAllocateNothing)
{
    auto queue = std::make_unique<ZEV::MPMCQ<SocketMessage, 128>>(128, [](SocketMessage* m) { m->length = 1024; });
    auto ring = std::make_unique<ZEV::SPSCQ<SocketMessage, 10>>();
    auto pool = std::make_unique<ZEV::TPool<Connection, 256>>([](Connection& c) { c.buffer[0] = 1; });

    // Starts after the three containers are built, so memory taken by their construction is not
    // counted. The checks below run on the same thread, so they too must not allocate while they
    // pass.
    AllocationScope scope;
    for (int lap = 0; lap < 3; ++lap) {
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE(queue->enqueue([i](SocketMessage& m) { m.data[0] = (unsigned char)i, m.length = 14; }));
        EXPECT_FALSE(queue->enqueue([](SocketMessage&) {}));
        while (queue->dequeue([](SocketMessage& m) { m.length = 1024; })) {
        }
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(ring->push([](SocketMessage& m) { m.length = 3; }));
        EXPECT_FALSE(ring->push([](SocketMessage&) {}));
        while (ring->pop([](SocketMessage&) {})) {
        }
        Connection* taken[256];
        for (auto& c : taken)
            ASSERT_NE(c = pool->acquire(), nullptr);
        EXPECT_EQ(pool->acquire(), nullptr);
        for (auto* c : taken)
            pool->release(c);
        // The frame is built inside the scope, so its constructor is measured too.
        ZEV::WebSocketFrame frame(1, 2, 12, 30.0);
        frame.setValue(frame.getValue() + 1.0);
    }
    EXPECT_EQ(scope.count(), 0);
}

// Guards the test above: if operator new were not counted, that test would see 0 and pass without
// measuring anything.
TEST(Allocation, CounterSeesAllocations)
{
    AllocationScope scope;
    void* p = ::operator new(8); // a direct call cannot be elided
    EXPECT_EQ(scope.count(), 1);
    ::operator delete(p);
}

} // namespace

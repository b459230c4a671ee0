// Bounded queues, in-object storage and the fixed pool: capacity edges and
// behaviour under real contention (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "shell/MPMCQ.h"
#include "shell/SPSCQ.h"
#include "shell/Static.h"
#include "shell/TPool.h"

namespace {

struct Item {
    // Set in the enqueue callbacks. Together the two name one item, which lets the checks find
    // losses, repeats and reordering.
    uint32_t producer = 0;
    uint32_t sequence = 0;
    int slot = -1; // written once by the queue's init, in slot order
};

TEST(MPMCQ, AcceptsExactlyItsCapacityThenOneMorePerDequeue)
{
    ZEV::MPMCQ<int, 128> q(128);
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(q.enqueue([i](int& v) { v = i; })) << i;
    // A refused enqueue must not run its callback, since there is no free slot it could write to.
    bool called = false;
    EXPECT_FALSE(q.enqueue([&](int&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(q.size(), 128u);

    int got = -1;
    ASSERT_TRUE(q.dequeue([&](int& v) { got = v; }));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(q.enqueue([](int& v) { v = 128; }));
    EXPECT_FALSE(q.enqueue([](int& v) { v = 129; }));

    // One dequeue made room for one item, so 1 to 127 come out first and then 128 from the reused
    // slot. The refused 129 must not appear.
    for (int expect = 1; expect <= 128; ++expect) {
        ASSERT_TRUE(q.dequeue([&](int& v) { got = v; }));
        EXPECT_EQ(got, expect);
    }
    EXPECT_FALSE(q.dequeue([](int&) {}));
    EXPECT_EQ(q.size(), 0u);
}

// Guards against an empty dequeue that moves the read position: the item enqueued afterwards would
// then be skipped.
TEST(MPMCQ, NewQueueIsEmptyAndStillUsable)
{
    ZEV::MPMCQ<int, 4> q(4);
    bool called = false;
    EXPECT_FALSE(q.dequeue([&](int&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(q.size(), 0u);
    // The failed dequeue claimed nothing: the first item is the first out.
    ASSERT_TRUE(q.enqueue([](int& v) { v = 7; }));
    int got = 0;
    ASSERT_TRUE(q.dequeue([&](int& v) { got = v; }));
    EXPECT_EQ(got, 7);
}

// The enqueue callbacks leave slot as init set it, so it tells which storage slot a position maps
// to. Position 500 must wrap to slot 0; masking with 499, as a power-of-two queue could do, would
// give 496.
TEST(MPMCQ, InitRunsOnEverySlotAndNonPowerOfTwoCapacityWraps)
{
    int next = 0;
    auto q = std::make_unique<ZEV::MPMCQ<Item, 500>>(500, [&next](Item* item) { item->slot = next++; });
    // Move positions 0..498 through the queue, then look at where 499, 500
    // and 501 land.
    for (int i = 0; i < 499; ++i) {
        // Each item is removed at once, so the queue is empty again after 499 rounds while its
        // positions have moved on by 499.
        ASSERT_TRUE(q->enqueue([](Item&) {}));
        ASSERT_TRUE(q->dequeue([](Item&) {}));
    }
    std::vector<int> slots;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(q->enqueue([&](Item& item) { slots.push_back(item.slot); }));
    EXPECT_EQ(slots, (std::vector<int>{499, 0, 1}));
    // Fill to capacity across the wrap.
    int accepted = 3;
    // Three items are already queued, so 497 more must fit.
    while (q->enqueue([](Item&) {}))
        ++accepted;
    EXPECT_EQ(accepted, 500);
}

// The template argument sets the number of slots and the constructor argument the limit. The
// smaller one wins: 5 of 8 slots gives 5, and 1000 with 8 slots gives 8.
TEST(MPMCQ, CapacityBelowSlotCountIsHonoured)
{
    ZEV::MPMCQ<int, 8> q(5);
    EXPECT_EQ(q.capacity(), 5u);
    int accepted = 0;
    while (q.enqueue([](int&) {}))
        ++accepted;
    EXPECT_EQ(accepted, 5);
    // A size beyond the slots cannot address memory outside them.
    ZEV::MPMCQ<int, 8> big(1000);
    EXPECT_EQ(big.capacity(), 8u);
}

// Threads of each kind, so the test that mixes producers and consumers runs eight.
constexpr int kThreads = 4;

// Four producers of 25000 items fill the 100000 slots exactly, and nothing is dequeued meanwhile.
// Any refusal is therefore a false "full" caused by contention.
TEST(MPMCQ, ConcurrentProducersAreNeverRefusedWhileThereIsRoom)
{
    constexpr uint32_t kPerProducer = 25000;
    auto q = std::make_unique<ZEV::MPMCQ<Item, 100000>>(100000);
    std::atomic<int> refusals{0};
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kThreads; ++p)
        producers.emplace_back([&, p] {
            for (uint32_t s = 0; s < kPerProducer; ++s)
                if (!q->enqueue([&](Item& item) { item.producer = p, item.sequence = s; }))
                    refusals.fetch_add(1);
        });
    for (auto& t : producers)
        t.join();
    EXPECT_EQ(refusals.load(), 0);
    EXPECT_EQ(q->size(), kThreads * kPerProducer);

    // The next sequence expected from each producer. Items of different producers may interleave,
    // but each producer's own must run 0, 1, 2 without a gap; with the total count this shows that
    // nothing was lost or repeated.
    std::vector<uint32_t> next(kThreads, 0);
    uint32_t count = 0;
    while (q->dequeue([&](Item& item) {
        EXPECT_EQ(item.sequence, next[item.producer]);
        next[item.producer] = item.sequence + 1;
    }))
        ++count;
    EXPECT_EQ(count, kThreads * kPerProducer);
}

// The queue is filled before the consumers start, so a failed dequeue has one valid cause: every
// item has been claimed. A consumer that gives up while size() is not 0 was told "empty" too
// early.
TEST(MPMCQ, ConcurrentConsumersSeeEmptyOnlyWhenDrained)
{
    constexpr uint32_t kItems = 100000;
    auto q = std::make_unique<ZEV::MPMCQ<Item, kItems>>(kItems);
    for (uint32_t s = 0; s < kItems; ++s)
        ASSERT_TRUE(q->enqueue([&](Item& item) { item.sequence = s; }));

    // One flag per sequence number. The exchange returns the old value, so the second consumer to
    // receive an item sees 1 and counts a duplicate.
    std::vector<std::atomic<uint8_t>> seen(kItems);
    std::atomic<uint32_t> total{0};
    std::atomic<int> earlyEmpty{0};
    std::atomic<int> duplicates{0};
    std::vector<std::thread> consumers;
    for (int c = 0; c < kThreads; ++c)
        consumers.emplace_back([&] {
            // last and first belong to one consumer, whose items must have rising sequence
            // numbers. Without first, sequence 0 would compare as not above the initial 0 and be
            // counted as a fault.
            uint32_t last = 0;
            bool first = true;
            while (q->dequeue([&](Item& item) {
                if (seen[item.sequence].exchange(1) != 0)
                    duplicates.fetch_add(1);
                if (!first && item.sequence <= last)
                    duplicates.fetch_add(1);
                first = false;
                last = item.sequence;
            }))
                total.fetch_add(1);
            // No producer is running: "empty" must mean nothing is left.
            if (q->size() != 0)
                earlyEmpty.fetch_add(1);
        });
    for (auto& t : consumers)
        t.join();
    EXPECT_EQ(earlyEmpty.load(), 0);
    EXPECT_EQ(duplicates.load(), 0);
    EXPECT_EQ(total.load(), kItems);
}

// Pushes a million items through 1000 slots, so the queue is often full or empty and both sides
// have to retry. The threads only collect; the checks run after the joins and need no locking.
TEST(MPMCQ, MixedProducersAndConsumersLoseAndDuplicateNothing)
{
    constexpr uint32_t kPerProducer = 250000; // 10^6 items in all
    constexpr uint32_t kTotal = kThreads * kPerProducer;
    auto q = std::make_unique<ZEV::MPMCQ<Item, 1000>>(1000); // small: many laps
    std::atomic<int> producersDone{0};
    // Each consumer keeps what it took; checked after the threads end.
    std::vector<std::vector<Item>> taken(kThreads);

    std::vector<std::thread> threads;
    for (uint32_t p = 0; p < kThreads; ++p)
        threads.emplace_back([&, p] {
            // s moves on only after a successful enqueue, so a refused item is tried again and the
            // producer's order is kept.
            for (uint32_t s = 0; s < kPerProducer;) {
                if (q->enqueue([&](Item& item) { item.producer = p, item.sequence = s; }))
                    ++s;
                else
                    std::this_thread::yield();
            }
            producersDone.fetch_add(1);
        });
    for (int c = 0; c < kThreads; ++c)
        threads.emplace_back([&, c] {
            auto& mine = taken[c];
            // One consumer might take everything, so there is room for the total; push_back then
            // never reallocates inside the dequeue callback.
            mine.reserve(kTotal);
            // The order of the two checks matters. An item may arrive between the first failed
            // dequeue and the read of producersDone, so the queue is tried once more after all
            // producers are known to be done. If that attempt succeeds, the item is kept and the
            // loop goes on.
            for (;;) {
                if (q->dequeue([&](Item& item) { mine.push_back(item); }))
                    continue;
                // Empty: finished once every producer is done and it stays empty.
                if (producersDone.load() == kThreads && !q->dequeue([&](Item& item) { mine.push_back(item); }))
                    break;
                std::this_thread::yield();
            }
        });
    for (auto& t : threads)
        t.join();

    std::vector<uint8_t> seen(kTotal, 0);
    uint32_t count = 0;
    int faults = 0;
    for (const auto& mine : taken) {
        // Starts at -1 in a signed type so that sequence 0 passes as the first item. Gaps are fine
        // here, because other consumers take the items between.
        std::vector<int64_t> last(kThreads, -1);
        for (const Item& item : mine) {
            ASSERT_LT(item.producer, uint32_t(kThreads));
            ASSERT_LT(item.sequence, kPerProducer);
            // Gives each item its own index: producer 2, sequence 5 is 2 * 250000 + 5 = 500005.
            // The two asserts above keep the index inside seen.
            faults += seen[item.producer * kPerProducer + item.sequence]++ != 0; // duplicate
            // Each producer's items reach each consumer in order.
            faults += static_cast<int64_t>(item.sequence) <= last[item.producer];
            last[item.producer] = item.sequence;
            ++count;
        }
    }
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(count, kTotal); // with no duplicate: nothing lost
    EXPECT_EQ(q->size(), 0u);
}

// Pushes 11 values through 10 slots, so the last one reuses the first slot. The refused 99 must
// never come out.
TEST(SPSCQ, RefusesWhenFullAndKeepsOrderAcrossLaps)
{
    ZEV::SPSCQ<int, 10> ring;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(ring.push([i](int& v) { v = i; }));
    EXPECT_FALSE(ring.push([](int& v) { v = 99; }));
    EXPECT_EQ(ring.size(), 10u);
    int got = -1;
    ASSERT_TRUE(ring.pop([&](int& v) { got = v; }));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(ring.push([](int& v) { v = 10; }));
    for (int expect = 1; expect <= 10; ++expect) {
        ASSERT_TRUE(ring.pop([&](int& v) { got = v; }));
        EXPECT_EQ(got, expect);
    }
    EXPECT_FALSE(ring.pop([](int&) {}));
}

// The test thread is the only consumer and the new thread the only producer. With 10 slots, 200000
// items make 20000 laps.
TEST(SPSCQ, OneProducerOneConsumerThreads)
{
    constexpr int kItems = 200000;
    ZEV::SPSCQ<int, 10> ring;
    std::thread producer([&] {
        for (int i = 0; i < kItems;)
            if (ring.push([i](int& v) { v = i; }))
                ++i;
            else
                std::this_thread::yield();
    });
    int expect = 0;
    int outOfOrder = 0;
    while (expect < kItems) {
        // The callback runs only when an item is there, so expect advances once per item and the
        // loop ends after exactly kItems pops.
        if (!ring.pop([&](int& v) { outOfOrder += v != expect; ++expect; }))
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_EQ(outOfOrder, 0);
}

// The value 42 shows that the element constructors ran, and the pointer difference of 1 that
// elements lie next to each other.
TEST(Static, HoldsDefaultConstructedElementsByIndex)
{
    struct Element {
        int value = 42;
    };
    ZEV::Static<Element, 10> storage;
    EXPECT_EQ(storage.size(), 10u);
    for (unsigned long i = 0; i < storage.size(); ++i)
        EXPECT_EQ(storage[i].value, 42);
    storage[9].value = 7;
    const auto& view = storage;
    EXPECT_EQ(view[9].value, 7);
    EXPECT_EQ(&storage[1] - &storage[0], 1);
}

struct Pooled {
    int tag = 0;
    // How many threads hold the object now; above 1 means it was handed out twice.
    std::atomic<int> holders{0};
};

// init numbers the objects in index order, so the first acquire must return tag 255 and the last
// tag 0. With the pool empty, releasing one object leaves just that one to hand out again.
TEST(TPool, HandsOutEveryObjectOnceHighestIndexFirst)
{
    int order = 0;
    auto pool = std::make_unique<ZEV::TPool<Pooled, 256>>([&](Pooled& p) { p.tag = order++; });
    std::vector<Pooled*> out;
    for (int i = 0; i < 256; ++i) {
        Pooled* p = pool->acquire();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->tag, 255 - i);
        out.push_back(p);
    }
    EXPECT_EQ(pool->acquire(), nullptr);

    pool->release(out[10]);
    EXPECT_EQ(pool->acquire(), out[10]);
    EXPECT_EQ(pool->acquire(), nullptr);
}

// One of four objects is held, so three remain. Had a foreign pointer been accepted, the final
// loop would hand it out or count more than three.
TEST(TPool, IgnoresPointersItDoesNotOwn)
{
    ZEV::TPool<Pooled, 4> pool;
    Pooled stranger;
    Pooled* a = pool.acquire();
    pool.release(&stranger);
    pool.release(nullptr);
    // A pointer inside the storage but not at an object is not ours either.
    pool.release(reinterpret_cast<Pooled*>(reinterpret_cast<char*>(a) + 1));
    EXPECT_FALSE(pool.owns(&stranger));
    EXPECT_TRUE(pool.owns(a));
    int handedOut = 0;
    while (Pooled* p = pool.acquire()) {
        EXPECT_NE(p, &stranger);
        ++handedOut;
    }
    EXPECT_EQ(handedOut, 3);
}

// Four threads want up to eight objects and there are six, so acquire may return null and both
// loops skip it. The final count shows that no object was lost or added.
TEST(TPool, ConcurrentAcquireAndReleaseNeverShareAnObject)
{
    ZEV::TPool<Pooled, 6> pool; // fewer objects than rounds: heavy reuse
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Pooled* a = pool.acquire();
                Pooled* b = pool.acquire();
                for (Pooled* p : {a, b})
                    if (p && p->holders.fetch_add(1) != 0)
                        shared.fetch_add(1);
                for (Pooled* p : {b, a})
                    if (p) {
                        // Must come before release: afterwards another thread may already hold the
                        // object and would see this thread's count.
                        p->holders.fetch_sub(1);
                        pool.release(p);
                    }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared.load(), 0);
    int count = 0;
    while (pool.acquire())
        ++count;
    EXPECT_EQ(count, 6);
}

} // namespace

// The guard of the plug-ins that may be active once per bundle in a process.
#include "framework/SingleInstanceSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ZEV::SingleInstanceSlot;

struct Product {
    virtual ~Product() = default;
    virtual bool isReal() const = 0;
};
struct Placeholder : Product {
    bool isReal() const override { return false; }
};
struct Real : Product {
    explicit Real(SingleInstanceSlot<Real>& owner) : slot(owner) {}
    ~Real() override { slot.release(); }
    bool isReal() const override { return true; }
    SingleInstanceSlot<Real>& slot;
};

Product* create(SingleInstanceSlot<Real>& slot)
{
    return ZEV::createSingleInstance<Product>(
        slot, [&slot] { return new Real(slot); }, [] { return new Placeholder; });
}

TEST(SingleInstanceSlot, RacingInsertsGetOneRealInstance)
{
    SingleInstanceSlot<Real> slot;
    constexpr int kThreads = 16;
    std::vector<Product*> made(kThreads, nullptr);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            made[static_cast<size_t>(t)] = create(slot);
        });
    for (auto& thread : threads)
        thread.join();
    int real = 0;
    for (Product* p : made)
        real += p->isReal() ? 1 : 0;
    EXPECT_EQ(real, 1);
    for (Product* p : made) {
        if (p->isReal()) {
            EXPECT_EQ(slot.get(), p);
        }
    }
    for (Product* p : made)
        delete p;
    EXPECT_TRUE(slot.isFree()) << "the real one released it";
    std::unique_ptr<Product> again(create(slot));
    EXPECT_TRUE(again->isReal()) << "a new insert after removal is real";
}

TEST(SingleInstanceSlot, PlaceholderStaysAPlaceholderAfterTheRealOneGoes)
{
    SingleInstanceSlot<Real> slot;
    auto first = std::unique_ptr<Product>(create(slot));
    auto second = std::unique_ptr<Product>(create(slot));
    EXPECT_TRUE(first->isReal());
    EXPECT_FALSE(second->isReal());
    first.reset();
    EXPECT_FALSE(second->isReal());
    EXPECT_TRUE(slot.isFree());
}

TEST(SingleInstanceSlot, AnyExceptionWhileBuildingFreesTheSlot)
{
    SingleInstanceSlot<Real> slot;
    auto throwing = [](auto exception) {
        return [exception]() -> Real* { throw exception; };
    };
    std::unique_ptr<Product> p(ZEV::createSingleInstance<Product>(slot, throwing(std::bad_alloc()),
                                                                  [] { return new Placeholder; }));
    EXPECT_FALSE(p->isReal());
    EXPECT_TRUE(slot.isFree());
    std::unique_ptr<Product> q(ZEV::createSingleInstance<Product>(slot, throwing(std::runtime_error("no")),
                                                                  [] { return new Placeholder; }));
    EXPECT_FALSE(q->isReal());
    EXPECT_TRUE(slot.isFree());
    std::unique_ptr<Product> r(ZEV::createSingleInstance<Product>(slot, throwing(42),
                                                                  [] { return new Placeholder; }));
    EXPECT_FALSE(r->isReal());
    EXPECT_TRUE(slot.isFree());
}

} // namespace

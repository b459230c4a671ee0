// The guard of the plug-ins that may be active once per bundle in a process.
#include "framework/companion/SingleInstanceSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ZEV::SingleInstanceSlot;

// Common base of the two outcomes of createSingleInstance. The tests own whatever comes back
// through a Product pointer, so the destructor must be virtual: deleting a Real through it is what
// gives the slot back. isReal() is how a test tells which of the two factories ran.
struct Product {
    virtual ~Product() = default;
    virtual bool isReal() const = 0;
};
struct Placeholder : Product {
    bool isReal() const override { return false; }
};
// Keeps a reference to the slot, so the slot has to outlive it; the tests declare the slot first
// for that reason. The destructor's release() ends the claim, and no test releases a built
// instance by hand.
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
    // Sized up front, so each thread writes its own element and no lock is needed; the join makes
    // the writes visible to the checks below.
    std::vector<Product*> made(kThreads, nullptr);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spins until all 16 threads have counted themselves in, so the inserts start close
            // together rather than one after another as the threads are launched.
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
    // The order of deletion doesn't matter: a Placeholder never touches the slot, and the one Real
    // releases it whenever its turn comes.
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

// A placeholder that waits for the slot, as a host's replacement of an
// instance does, and builds the real one when it holds the slot.
struct Heir : ZEV::SlotHeir {
    explicit Heir(SingleInstanceSlot<Real>& owner) : slot(owner) { slot.addHeir(this); }
    // Leaves the line of heirs first, so that the release below can't offer the slot to the object
    // being destroyed. Then the slot is released once at most: by the destructor of the built
    // Real, or directly when it was inherited but nothing was built.
    ~Heir() override
    {
        slot.removeHeir(this);
        if (real != nullptr)
            real.reset();
        else if (holds)
            slot.release();
    }
    // Only notes the claim. It runs inside the release of the previous owner, and the building
    // waits for build().
    void inherit() override { holds = true; }
    bool build()
    {
        // Uses buildClaimed rather than createSingleInstance because the slot is already held for
        // this heir; a second call builds nothing and just reports true.
        if (holds && real == nullptr)
            real.reset(ZEV::buildClaimed(slot, [this] { return new Real(slot); }));
        return real != nullptr;
    }
    SingleInstanceSlot<Real>& slot;
    bool holds = false;
    std::unique_ptr<Real> real;
};

TEST(SingleInstanceSlot, TheLatestHeirTakesOverWhenTheRealOneGoes)
{
    SingleInstanceSlot<Real> slot;
    auto real = std::unique_ptr<Product>(create(slot));
    ASSERT_TRUE(real->isReal());
    auto older = std::make_unique<Heir>(slot);
    auto replacement = std::make_unique<Heir>(slot);
    EXPECT_FALSE(older->holds || replacement->holds);

    // The Real's destructor releases the slot, which calls inherit() on the heir added last and
    // leaves the older one waiting.
    real.reset();
    EXPECT_TRUE(replacement->holds);
    EXPECT_FALSE(older->holds);
    EXPECT_FALSE(slot.isFree()) << "held for the heir";
    EXPECT_FALSE(std::unique_ptr<Product>(create(slot))->isReal()) << "a new insert meanwhile is a placeholder";
    ASSERT_TRUE(replacement->build());
    EXPECT_EQ(slot.get(), replacement->real.get());

    // This heir has a built Real, whose destructor passes the slot on; the older heir below holds
    // the slot without a Real and takes the other branch of ~Heir.
    replacement.reset();
    EXPECT_TRUE(older->holds) << "the next heir in line";
    older.reset();
    EXPECT_TRUE(slot.isFree()) << "an heir that goes unbuilt passes the slot on";
    EXPECT_TRUE(std::unique_ptr<Product>(create(slot))->isReal());
}

// A placeholder made while the slot is free (its real build failed) waits
// like any other: the next insert is real.
TEST(SingleInstanceSlot, AnHeirDoesNotTakeAFreeSlot)
{
    SingleInstanceSlot<Real> slot;
    Heir heir(slot);
    // The temporary Real dies at the end of this statement, and its release hands the slot to the
    // heir before the next line looks.
    EXPECT_TRUE(std::unique_ptr<Product>(create(slot))->isReal());
    EXPECT_TRUE(heir.holds) << "and waits for the next one to go";
}

TEST(SingleInstanceSlot, AnyExceptionWhileBuildingFreesTheSlot)
{
    SingleInstanceSlot<Real> slot;
    auto throwing = [](auto exception) {
        // The return type is spelled out because a body that only throws would deduce void, which
        // doesn't fit a factory of Real.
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
    // An int has no std::exception base, so this case passes only if the guard catches everything.
    std::unique_ptr<Product> r(ZEV::createSingleInstance<Product>(slot, throwing(42),
                                                                  [] { return new Placeholder; }));
    EXPECT_FALSE(r->isReal());
    EXPECT_TRUE(slot.isFree());
}

} // namespace

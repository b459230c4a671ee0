// The process-wide instance: one creation under a race, retry after a
// throwing creation, and no destructor at process exit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

#include "shell/SingletonGet.h"

namespace {

// Atomic because several constructors could run at once if the singleton let more than one thread
// in.
std::atomic<int> raceCreations{0};
struct RaceTarget {
    RaceTarget()
    {
        raceCreations.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // widen the race
    }
};

// fetch_add returns the earlier value, so just the first construction throws. The count survives
// the exception and ends at 2.
std::atomic<int> fragileAttempts{0};
struct Fragile {
    Fragile()
    {
        if (fragileAttempts.fetch_add(1) == 0)
            throw std::runtime_error("first creation fails");
    }
};

// _exit ends the process at once with code 3, so a destructor call shows up in the exit code.
struct ExitWatcher {
    // Running at exit would change the exit code.
    ~ExitWatcher() { _exit(3); }
};

} // namespace

// Explicit instantiation compiles the template's members for these types whether a test uses them
// or not.
template class ZEV::Singleton<RaceTarget>;
template class ZEV::Singleton<Fragile>;
template class ZEV::Singleton<ExitWatcher>;

TEST(Singleton, ConcurrentFirstCallsCreateOneInstance)
{
    // The vector has its full size up front and each thread writes its own element, so no lock is
    // needed.
    std::vector<RaceTarget*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = ZEV::Singleton<RaceTarget>::get(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(raceCreations.load(), 1);
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_NE(seen[0], nullptr);
}

TEST(Singleton, ThrowingCreationLetsTheNextCallerRetry)
{
    EXPECT_THROW(ZEV::Singleton<Fragile>::get(), std::runtime_error);
    Fragile* p = nullptr;
    EXPECT_NO_THROW(p = ZEV::Singleton<Fragile>::get());
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(ZEV::Singleton<Fragile>::get(), p);
    EXPECT_EQ(fragileAttempts.load(), 2);
}

TEST(SingletonDeathTest, InstanceIsNotDestroyedAtExit)
{
    // This style runs the test binary afresh for the child, which keeps it independent of threads
    // in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ZEV::Singleton<ExitWatcher>::get();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

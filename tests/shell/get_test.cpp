// The process-wide shell: one object however many threads ask at once,
// and a failed first construction does not leave later callers waiting.
#include "shell/ZEV_PluginShell.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using ZEV::PluginShell;

TEST(ShellGet, SixteenThreadsAtOnceGetOneShell)
{
    ASSERT_EQ(PluginShell::s_instance.load(), nullptr) << "needs a process of its own";
    constexpr int kThreads = 16;
    std::vector<PluginShell*> seen(kThreads, nullptr);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            seen[i] = PluginShell::get();
        });
    for (auto& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (PluginShell* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(PluginShell::s_instance.load(), seen[0]);
    EXPECT_EQ(PluginShell::get(), seen[0]);
}

TEST(ShellGet, FailedConstructionLetsTheNextCallerBuild)
{
    ASSERT_EQ(PluginShell::s_instance.load(), nullptr) << "needs a process of its own";
    ZEVTest::failNextAllocationOfSize(sizeof(PluginShell));
    EXPECT_THROW(PluginShell::get(), std::bad_alloc);
    EXPECT_EQ(PluginShell::s_instance.load(), nullptr) << "the building marker must not stay";

    // A waiter and a fresh caller both end up with the shell.
    PluginShell* fromThread = nullptr;
    std::thread other([&] { fromThread = PluginShell::get(); });
    PluginShell* const shell = PluginShell::get();
    other.join();
    EXPECT_NE(shell, nullptr);
    EXPECT_EQ(fromThread, shell);
}

} // namespace

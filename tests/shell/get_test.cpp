// The process-wide shell: one object however many threads ask at once,
// and a failed first construction does not leave later callers waiting.
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {
// When set, the next allocation of a shell fails.
std::atomic<bool> failShellAllocation { false };
} // namespace

void* operator new(std::size_t size)
{
    if (size == sizeof(ZEV::PluginShell) && failShellAllocation.exchange(false))
        throw std::bad_alloc();
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using ZEV::PluginShell;

TEST(ShellGet, SixteenThreadsAtOnceGetOneShell)
{
    if (PluginShell::s_instance.load() != nullptr)
        GTEST_SKIP() << "needs a process of its own";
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
    if (PluginShell::s_instance.load() != nullptr)
        GTEST_SKIP() << "needs a process of its own";
    failShellAllocation = true;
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

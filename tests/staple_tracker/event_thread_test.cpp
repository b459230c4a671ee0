#include "staple_tracker/EventThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using EventThread = ZEV::TEventThread<std::function<void()>>;

TEST(EventThread, PeriodWithoutSignalsCallsAboutTwentyTimesASecond)
{
    std::atomic<int> calls{0};
    {
        EventThread thread([&] { calls.fetch_add(1); }, 50, false, "periodic");
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    EXPECT_GE(calls.load(), 14);
    EXPECT_LE(calls.load(), 21);
}

TEST(EventThread, TwoSignalsDuringACallGiveTwoMoreCalls)
{
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false}, release{false};
    EventThread thread(
        [&] {
            if (calls.fetch_add(1) == 0) {
                inside = true;
                while (!release)
                    std::this_thread::yield();
            }
        },
        100000, false, "counting");
    thread.signal();
    while (!inside)
        std::this_thread::yield();
    thread.signal();
    thread.signal();
    release = true;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (calls.load() < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls.load(), 3);
}

TEST(EventThread, DestroyingASleepingThreadReturnsAtOnce)
{
    auto thread = std::make_unique<EventThread>([] {}, 100000, false, "sleeper");
    const auto start = Clock::now();
    thread.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
}

TEST(EventThread, DestroyingDuringACallWaitsForTheCallToFinish)
{
    std::atomic<bool> inside{false}, finished{false};
    auto thread = std::make_unique<EventThread>(
        [&] {
            inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            finished = true;
        },
        100000, false, "busy");
    thread->signal();
    while (!inside)
        std::this_thread::yield();
    thread.reset();
    EXPECT_TRUE(finished.load());
}

std::string threadName(pid_t tid)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

struct NameCase {
    const char* given;
    bool expectGiven; // else the creating process's default name
};

class EventThreadName : public ::testing::TestWithParam<NameCase> {};

TEST_P(EventThreadName, ShowsInProc)
{
    std::atomic<pid_t> tid{0};
    EventThread thread([&] { tid = static_cast<pid_t>(syscall(SYS_gettid)); }, 100000, false, GetParam().given);
    thread.signal();
    while (tid.load() == 0)
        std::this_thread::yield();
    const std::string name = threadName(tid.load());
    if (GetParam().expectGiven)
        EXPECT_EQ(name, GetParam().given);
    else
        EXPECT_EQ(name, threadName(static_cast<pid_t>(syscall(SYS_gettid))));
}

INSTANTIATE_TEST_SUITE_P(Names, EventThreadName,
                         ::testing::Values(NameCase{"Tracker: Worker", true}, NameCase{"", false}));

TEST(EventThread, AnExceptionEndsTheThreadAndLaterSignalsDoNothing)
{
    std::atomic<int> calls{0};
    EventThread thread(
        [&] {
            calls.fetch_add(1);
            throw 1;
        },
        100000, false, "thrower");
    thread.signal();
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (thread.isRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(thread.isRunning());
    thread.signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), 1);
}

TEST(EventThread, AnEmptyFunctionEndsTheThreadAtItsFirstWakeUp)
{
    EventThread thread(std::function<void()>(), 100000, false, "empty");
    thread.signal();
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (thread.isRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(thread.isRunning());
}

} // namespace

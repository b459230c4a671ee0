/*
 * Exercises a thread that calls a function when it is signalled or when its period has passed.
 * Apart from the pacing test, the period is 100000 ms, so that calls come from signals and not
 * from the timer. The callbacks report through atomics declared before the thread, which therefore
 * outlive it, since destroying the thread waits for a running call. Tests poll for what should
 * happen and use a fixed sleep to show that a further call does not happen.
 */
#include "staple_tracker/EventThread.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Paced on the steady clock: every call comes at least a period after the
// one before (the wait starts when a call ends), and the calls keep to the
// period. A loaded machine only wakes the thread late, now and then: the
// pace is judged on the median gap, and the rate is measured against the
// time that really passed.
TEST(EventThread, PeriodWithoutSignalsCallsAboutTwentyTimesASecond)
{
    using std::chrono::milliseconds;
    constexpr milliseconds kPeriod(50);
    constexpr int kCalls = 21; // 20 gaps, about a second
    // Not atomic: the callback fills it, and the test reads it only after the inner scope has
    // destroyed the thread.
    std::array<Clock::time_point, kCalls> starts;
    std::atomic<int> calls{0};
    const auto created = Clock::now();
    {
        EventThread thread(
            [&] {
                // Only this thread writes the counter, so a load and a store suffice. Calls after
                // the 21st are ignored, which keeps the index inside the array.
                const int call = calls.load();
                if (call < kCalls) {
                    starts[size_t(call)] = Clock::now();
                    calls.store(call + 1);
                }
            },
            kPeriod.count(), false, "periodic");
        ASSERT_TRUE(ZEVTest::waitFor([&] { return calls.load() == kCalls; }, 10000))
            << "the thread stopped calling after " << calls.load() << " calls";
    }
    EXPECT_GE(starts[0] - created, kPeriod) << "the first call waits a period too";
    std::array<Clock::duration, kCalls - 1> gaps;
    for (size_t i = 1; i < starts.size(); ++i) {
        gaps[i - 1] = starts[i] - starts[i - 1];
        EXPECT_GE(gaps[i - 1], kPeriod) << "call " << i << " came early";
    }
    const double seconds = std::chrono::duration<double>(starts.back() - starts.front()).count();
    // Puts the element at index 10 of the 20 sorted gaps in its place. This reorders the gaps, so
    // the check of each gap has to come first.
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const auto median = std::chrono::duration_cast<milliseconds>(gaps[gaps.size() / 2]);
    // The limit is 75 ms. One late wake-up shifts the median hardly at all, where it could spoil a
    // check on the mean or the maximum.
    EXPECT_LE(median, kPeriod * 3 / 2) << gaps.size() / seconds << " calls a second, median gap " << median.count()
                                       << " ms";
}

TEST(EventThread, TwoSignalsDuringACallGiveTwoMoreCalls)
{
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false}, release{false};
    EventThread thread(
        [&] {
            // The first call holds the thread until release is set, so both later signals arrive
            // during a call. They must be counted and not merged: 1 + 2 = 3 calls.
            if (calls.fetch_add(1) == 0) {
                inside = true;
                while (!release)
                    std::this_thread::yield();
            }
        },
        100000, false, "counting");
    thread.signal();
    // The result is kept and asserted only after release is set. Leaving the test earlier could
    // strand the callback in its loop, and the thread's destructor would then wait for it without
    // end.
    const bool entered = ZEVTest::waitFor([&] { return inside.load(); });
    thread.signal();
    thread.signal();
    release = true;
    ASSERT_TRUE(entered) << "the first signal gave no call";
    EXPECT_TRUE(ZEVTest::waitFor([&] { return calls.load() >= 3; })) << "calls: " << calls.load();
    // A fixed wait: shows that no fourth call follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls.load(), 3);
}

TEST(EventThread, DestroyingASleepingThreadReturnsAtOnce)
{
    auto thread = std::make_unique<EventThread>([] {}, 100000, false, "sleeper");
    const auto start = Clock::now();
    // The thread may have 100 seconds of its period left, so destruction has to wake it and not
    // sit the period out.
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
            // Set as the last step of the call, so it is true after reset only if the destructor
            // waited for the whole call.
            finished = true;
        },
        100000, false, "busy");
    thread->signal();
    ASSERT_TRUE(ZEVTest::waitFor([&] { return inside.load(); })) << "the signal gave no call";
    thread.reset();
    EXPECT_TRUE(finished.load());
}

std::string threadName(pid_t tid)
{
    // Linux shows a thread's name here, cut to 15 characters. "Tracker: Worker" has exactly 15, so
    // it must come back whole. If the file cannot be opened, the result is empty.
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
    // The directories under /proc/self/task are named by kernel thread id, which gettid returns.
    // The thread object lives to the end of the test, so the entry is still there when it is read.
    EventThread thread([&] { tid = static_cast<pid_t>(syscall(SYS_gettid)); }, 100000, false, GetParam().given);
    thread.signal();
    ASSERT_TRUE(ZEVTest::waitFor([&] { return tid.load() != 0; })) << "the signal gave no call";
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
            // An int does not derive from std::exception, so a handler for that type alone would
            // miss it, and an exception that leaves a thread function terminates the process.
            throw 1;
        },
        100000, false, "thrower");
    thread.signal();
    EXPECT_TRUE(ZEVTest::waitFor([&] { return !thread.isRunning(); })) << "the exception did not end the thread";
    thread.signal();
    // A fixed wait: shows that the later signal gives no call.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), 1);
}

TEST(EventThread, AnEmptyFunctionEndsTheThreadAtItsFirstWakeUp)
{
    EventThread thread(std::function<void()>(), 100000, false, "empty");
    // Calling an empty std::function throws std::bad_function_call. The thread has to end without
    // taking the process down.
    thread.signal();
    EXPECT_TRUE(ZEVTest::waitFor([&] { return !thread.isRunning(); })) << "the thread still runs";
}

} // namespace

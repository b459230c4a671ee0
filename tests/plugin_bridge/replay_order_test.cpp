// The answer to connect()'s request for stored values against the owner's
// own announcement of a key: the UI client thread is held inside the replay
// while the owner sets and announces a value, and again on the echo of a
// send made just before that announcement. In between, the rest of the
// replay has been handled and the announcement's echo has not.
#include "BridgeRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace BridgeTest;
using ZEV::UI::UIID;

namespace {

constexpr unsigned short kHeldKey = 5;
constexpr unsigned short kOwnKey = 9;
constexpr unsigned short kReplayedKey = 10;

// Holds the thread that arrives (the UI client thread) until the test lets
// it go; only the first `holds` arrivals wait.
class Hold {
public:
    explicit Hold(int holds) : holds(holds) {}

    void arrive()
    {
        std::unique_lock<std::mutex> guard(lock);
        int const mine = ++arrived;
        changed.notify_all();
        if (mine <= holds)
            changed.wait(guard, [&] { return released >= mine; });
    }
    bool waitForArrivals(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(3), [&] { return arrived >= count; });
    }
    void release(int count)
    {
        std::lock_guard<std::mutex> guard(lock);
        released = count;
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int const holds;
    int arrived = 0;
    int released = 0;
};

// Lets the held thread go on every way out of the test, before the bridge
// (whose destruction needs that thread) goes.
struct ReleaseAll {
    std::shared_ptr<Hold> hold;
    ~ReleaseAll() { hold->release(1000); }
};

struct Case {
    bool takesReplay;
    double ownKeyBeforeItsEcho;
};

class ReplayOrder : public testing::TestWithParam<Case> {};

TEST_P(ReplayOrder, ReplayAfterTheOwnersAnnouncement)
{
    ConverterLikeProcessor processor;
    ConverterBridge bridge { &processor, serverPort(), true };
    auto hold = std::make_shared<Hold>(2);
    ReleaseAll releaseAll { hold };
    std::atomic<double> own { -1.0 };
    std::atomic<double> replayed { -1.0 };
    bridge.handlers[kHeldKey].callback = [hold](double) { hold->arrive(); };
    bridge.handlers[kOwnKey].callback = [&own](double value) { own.store(value); };
    bridge.handlers[kOwnKey].takesReplay = GetParam().takesReplay;
    bridge.handlers[kReplayedKey].callback = [&replayed](double value) { replayed.store(value); };
    bridge.connect();

    // Inside the replay (keys 5 to 10 in order), at key 5.
    ASSERT_TRUE(hold->waitForArrivals(1));
    own.store(3.0); // the owner's choice, then its announcement
    bridge.send(kHeldKey, 1.0);
    bridge.send(kOwnKey, 3.0);
    hold->release(1);
    // At the echo of the send on key 5: the replay is through, the
    // announcement's echo comes next.
    ASSERT_TRUE(hold->waitForArrivals(2));
    EXPECT_EQ(own.load(), GetParam().ownKeyBeforeItsEcho);
    EXPECT_EQ(replayed.load(), 0.0); // a new instance's stored value
    hold->release(2);

    EXPECT_TRUE(waitFor([&] { return own.load() == 3.0; }));
    // After the replay the page's values reach the key.
    Peer page(UIID::Converter, bridge.instance.load());
    ASSERT_TRUE(page.isReady());
    ASSERT_EQ(page.send(kOwnKey, 4.0), ZEV::UI::Status::Success);
    EXPECT_TRUE(waitFor([&] { return own.load() == 4.0; }));
}

// A key that takes the replay holds the server's stale 0 until its echo
// comes back; one that declines it keeps the owner's value throughout.
INSTANTIATE_TEST_SUITE_P(Bridge, ReplayOrder,
                         testing::Values(Case { true, 0.0 }, Case { false, 3.0 }),
                         [](const testing::TestParamInfo<Case>& info) {
                             return info.param.takesReplay ? "KeyTakingTheReplay" : "KeyDecliningTheReplay";
                         });

} // namespace

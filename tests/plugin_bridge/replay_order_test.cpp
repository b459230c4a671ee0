// The answer to connect()'s request for stored values against the owner's
// own value of a key: the UI client thread is held at the replay's first
// key while the owner sets a value (announced only later, as a preparation
// does) and a host changes a parameter, then at the replay's last key,
// where the rest of the replay has been handled.
#include "BridgeRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace BridgeTest;
using ZEV::UI::UIID;

namespace {

constexpr unsigned short kFirstKey = 5;
constexpr unsigned short kOwnKey = 9;
constexpr unsigned short kOrderLastKey = 10;
constexpr int kPitchIndex = 1; // on key 6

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

struct OrderCase {
    bool takesReplay;
    double ownKeyAfterTheReplay;
};

class ReplayOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(ReplayOrder, ReplayArrivingAfterTheOwnerSetItsValue)
{
    ConverterLikeProcessor processor;
    ConverterBridge bridge { &processor, serverPort(), true };
    auto hold = std::make_shared<Hold>(2);
    ReleaseAll releaseAll { hold };
    std::atomic<double> own { -1.0 };
    std::atomic<double> replayed { -1.0 };
    bridge.handlers[kFirstKey].callback = [hold](double) { hold->arrive(); };
    bridge.handlers[kOwnKey].callback = [&own](double value) { own.store(value); };
    bridge.handlers[kOwnKey].takesReplay = GetParam().takesReplay;
    bridge.handlers[kOrderLastKey].callback = [hold, &replayed](double value) {
        replayed.store(value);
        hold->arrive();
    };
    bridge.connect();

    ASSERT_TRUE(hold->waitForArrivals(1));
    own.store(3.0); // the owner's choice, not announced yet
    auto& pitch = processor.parameter(kPitchIndex); // a host change, sent as it is made
    pitch.setValue(static_cast<float>(pitch.normalise(30.0)));
    hold->release(1);
    ASSERT_TRUE(hold->waitForArrivals(2));
    EXPECT_EQ(own.load(), GetParam().ownKeyAfterTheReplay);
    EXPECT_NEAR(pitch.getDenormalisedValue(), 30.0, 1e-3);
    EXPECT_EQ(replayed.load(), 0.0); // a new instance's stored value
    bridge.send(kOwnKey, 3.0); // the announcement
    hold->release(2);

    EXPECT_TRUE(waitFor([&] { return own.load() == 3.0; }));
    // After the replay the page's values reach the key.
    Peer page(UIID::Converter, bridge.instance.load());
    ASSERT_TRUE(page.isReady());
    ASSERT_EQ(page.send(kOwnKey, 4.0), ZEV::UI::Status::Success);
    EXPECT_TRUE(waitFor([&] { return own.load() == 4.0; }));
}

// A key that takes the replay holds the server's stale 0 until the owner's
// announcement comes back; one that declines it keeps the owner's value.
INSTANTIATE_TEST_SUITE_P(Bridge, ReplayOrder,
                         testing::Values(OrderCase { true, 0.0 }, OrderCase { false, 3.0 }),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                             return info.param.takesReplay ? "KeyTakingTheReplay" : "KeyDecliningTheReplay";
                         });

} // namespace

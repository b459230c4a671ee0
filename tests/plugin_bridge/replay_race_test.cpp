// The replay of a new instance's stored values against the owner's own
// change of a key: the owner sets its value first and announces it after,
// and the replay may set the key in between. Whatever the order, the
// owner's value stands, for a parameter (exactly the host's value) and
// for a key of the owner's own.
#include "BridgeRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

using namespace BridgeTest;

namespace {

constexpr unsigned short kYawKey = 5;
constexpr unsigned short kOutputKey = 9;
constexpr unsigned short kLastKey = ConverterBridge::kNumKeys - 1;

// Holds the first call of a handler until opened, and tells when it is held.
class Gate {
public:
    std::function<void(double)> wrap(std::function<void(double)> handler)
    {
        return [this, handler](double value) {
            hold();
            handler(value);
        };
    }
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), [this] { return held; });
    }
    void open()
    {
        std::lock_guard<std::mutex> guard(lock);
        opened = true;
        changed.notify_all();
    }

private:
    void hold()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (held)
            return;
        held = true;
        changed.notify_all();
        // Bounded so that a fault cannot hang the test; the checks then fail.
        changed.wait_for(guard, std::chrono::seconds(5), [this] { return opened; });
    }

    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool opened = false;
};

enum class Announced { AfterTheReplay, WhileTheReplaySetsTheKey };

struct Case {
    const char* name;
    unsigned short key;
    Announced when;
};

void PrintTo(const Case& value, std::ostream* out) { *out << value.name; }

class ReplayAgainstTheOwner : public testing::TestWithParam<Case> {};

// Lets held threads go on every way out of the test, before the bridge
// (whose destruction needs the UI client thread) goes.
struct OpenOnExit {
    Gate& first;
    Gate& second;
    ~OpenOnExit()
    {
        first.open();
        second.open();
    }
};

TEST_P(ReplayAgainstTheOwner, TheOwnersValueStands)
{
    // Declared before the bridge, whose handlers reach them until it goes.
    Gate atTheKey;
    Gate atTheLastKey; // holds back the server's echo of the announcement until the check
    std::mutex lock;
    std::vector<double> outputs;
    ConverterLikeProcessor processor;
    ConverterBridge bridge(&processor, serverPort(), true);
    OpenOnExit openOnExit { atTheKey, atTheLastKey };
    auto& yaw = processor.parameter(0);
    auto const ownYaw = static_cast<float>(yaw.normalise(45.0));
    constexpr double kOwnOutput = 2.0;

    bridge.handlers[kOutputKey].callback = [&](double value) {
        std::lock_guard<std::mutex> guard(lock);
        outputs.push_back(value);
    };
    auto const setOutput = bridge.handlers[kOutputKey].callback;
    // The announcement of the owner's yaw is held back, as if its thread
    // were still between setting the value and announcing it.
    auto const announceYaw = yaw.valueCallback;
    yaw.valueCallback = [](ZEV::AudioParameter*, double) {};

    unsigned short const key = GetParam().key;
    bridge.handlers[key].callback = atTheKey.wrap(bridge.handlers[key].callback);
    bridge.handlers[kLastKey].callback = atTheLastKey.wrap(bridge.handlers[kLastKey].callback);
    bridge.connect();
    ASSERT_TRUE(atTheKey.waitUntilHeld()) << "the replay of key " << key << " never came";

    // The replay has found the key not yet sent; now the owner sets it.
    auto const announce = [&] {
        if (key == kYawKey)
            announceYaw(&yaw, yaw.denormalise(ownYaw));
        else
            bridge.send(kOutputKey, kOwnOutput);
    };
    if (key == kYawKey)
        yaw.setValue(ownYaw);
    else
        setOutput(kOwnOutput);

    if (GetParam().when == Announced::AfterTheReplay) {
        atTheKey.open();
        ASSERT_TRUE(atTheLastKey.waitUntilHeld()) << "the replay never reached its last key";
        announce();
    } else {
        std::atomic<bool> announced { false };
        std::thread owner([&] {
            announce();
            announced.store(true);
        });
        // Waits the whole time: the announcement does not return while the
        // replay is setting its key.
        EXPECT_FALSE(waitFor([&] { return announced.load(); }, 200));
        atTheKey.open();
        owner.join();
        ASSERT_TRUE(atTheLastKey.waitUntilHeld()) << "the replay never reached its last key";
    }

    if (key == kYawKey) {
        EXPECT_EQ(yaw.getValue(), ownYaw);
    } else {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_FALSE(outputs.empty());
        EXPECT_EQ(outputs.back(), kOwnOutput);
    }
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndOrders, ReplayAgainstTheOwner,
    testing::Values(Case { "ParameterAnnouncedAfterTheReplay", kYawKey, Announced::AfterTheReplay },
                    Case { "ParameterAnnouncedWhileTheReplaySetsIt", kYawKey, Announced::WhileTheReplaySetsTheKey },
                    Case { "OwnKeyAnnouncedAfterTheReplay", kOutputKey, Announced::AfterTheReplay },
                    Case { "OwnKeyAnnouncedWhileTheReplaySetsIt", kOutputKey, Announced::WhileTheReplaySetsTheKey }),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

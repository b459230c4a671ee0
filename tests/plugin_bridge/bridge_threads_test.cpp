// The bridge's threads: host automation while the page's values arrive on
// the UI client thread, and the bridge destroyed while a peer floods its
// instance. Run under the sanitizer builds and as a stress run in Release.
#include "BridgeRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace BridgeTest;
using ZEV::UI::UIID;

TEST(BridgeThreads, HostAutomationWhilePageValuesArrive)
{
    ConverterLikeProcessor processor;
    ConverterBridge bridge(&processor, serverPort(), true);
    bridge.connect();
    ASSERT_TRUE(waitFor([&] { return bridge.instance.load() != ZEV::UI::kNoInstance; }));
    Peer peer(UIID::Converter, bridge.instance.load());
    ASSERT_TRUE(peer.isReady());

    std::atomic<bool> stop { false };
    std::thread host([&] {
        for (int step = 0; !stop.load(); ++step) {
            auto& pitch = processor.parameter(1);
            pitch.setValue(float(step % 100) / 100.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int step = 0; step < 2000; ++step) {
        (void)peer.send(5, double(step % 360) - 180.0);
        (void)peer.send(1, 7.0);
        (void)peer.send(7, double(step % 90));
        (void)peer.send(2, 7.0);
        if (step % 64 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    host.join();

    // The last host value still goes out, and the last page value lands.
    auto& pitch = processor.parameter(1);
    pitch.setValue(static_cast<float>(pitch.normalise(45.0)));
    EXPECT_TRUE(waitFor([&] {
        auto values = peer.valuesOf(6);
        return !values.empty() && std::abs(values.back() - 45.0) < 1e-3;
    }));
    ASSERT_EQ(peer.send(8, 2.5), ZEV::UI::Status::Success);
    EXPECT_TRUE(waitFor([&] { return processor.parameter(3).getDenormalisedValue() == 2.5; }));
    EXPECT_FALSE(processor.parameter(2).isAutomating());
}

TEST(BridgeThreads, DestroyedWhileThePeerFloods)
{
    ConverterLikeProcessor processor;
    for (int round = 0; round < 5; ++round) {
        auto bridge = std::make_unique<ConverterBridge>(&processor, serverPort(), true);
        std::atomic<int> actions { 0 };
        bridge->handlers[9].callback = [&actions](double) { actions.fetch_add(1); };
        bridge->connect();
        ASSERT_TRUE(waitFor([&] { return bridge->instance.load() != ZEV::UI::kNoInstance; }));
        Peer peer(UIID::Converter, bridge->instance.load());
        ASSERT_TRUE(peer.isReady());

        std::atomic<bool> stop { false };
        std::thread flood([&] {
            for (int step = 0; !stop.load(); ++step) {
                (void)peer.send(static_cast<unsigned short>(5 + step % 6), double(step % 5));
                if (step % 32 == 0)
                    std::this_thread::yield();
            }
        });
        std::thread host([&] {
            for (int step = 0; !stop.load(); ++step)
                processor.parameter(2).setValue(float(step % 10) / 10.0f);
        });
        EXPECT_TRUE(waitFor([&] { return actions.load() > 10; }));
        // The host thread stops before the bridge goes, as the owner does.
        stop = true;
        host.join();
        bridge.reset();
        flood.join();
    }
}

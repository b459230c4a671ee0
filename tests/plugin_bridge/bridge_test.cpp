// The bridge against the real UI server: values from the page reach the
// parameters (clamped) and are not echoed, host changes reach the page,
// gestures reach the host, the stored values are replayed on connecting,
// unusable values are dropped, and a missing server costs only the waits.
#include "BridgeRig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <map>

using namespace BridgeTest;
using ZEV::UI::UIID;

namespace {

constexpr int kYaw = 0, kPitch = 1, kGain = 3;

// A bridge with recorders on the converter's list keys (9 output, 10 input),
// connected, and a peer on its instance.
struct Rig {
    ConverterLikeProcessor processor;
    GestureListener host;
    ConverterBridge bridge { &processor, serverPort(), true };
    std::mutex lock;
    std::vector<double> listValues[2];
    std::unique_ptr<Peer> peer;

    explicit Rig(const std::function<void(Rig&)>& beforeConnect = {})
    {
        processor.addListener(&host);
        for (unsigned short key : { 9, 10 })
            bridge.handlers[key].callback = [this, key](double value) {
                std::lock_guard<std::mutex> guard(lock);
                listValues[key - 9].push_back(value);
            };
        if (beforeConnect)
            beforeConnect(*this);
        bridge.connect();
        EXPECT_TRUE(waitFor([this] { return bridge.instance.load() != ZEV::UI::kNoInstance; }));
        peer = std::make_unique<Peer>(UIID::Converter, bridge.instance.load());
        EXPECT_TRUE(peer->isReady());
    }
    ~Rig()
    {
        peer.reset();
        processor.removeListener(&host);
    }

    std::vector<double> valuesOfList(unsigned short key)
    {
        std::lock_guard<std::mutex> guard(lock);
        return listValues[key - 9];
    }
    double value(int index) { return processor.parameter(index).getDenormalisedValue(); }

    // Everything the peer sent before has been handled once this returns:
    // the server keeps the order of an instance's messages.
    bool syncWithBridge(double gain)
    {
        return peer->send(8, gain) == ZEV::UI::Status::Success
            && waitFor([&] { return std::abs(value(kGain) - gain) < 1e-3; });
    }
};

// A port on 127.0.0.1 with nothing listening on it.
unsigned short closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace

TEST(Bridge, PageValueIsClampedByTheParameterAndNotSentBack)
{
    Rig rig;
    ASSERT_EQ(rig.peer->send(5, 200.0), ZEV::UI::Status::Success);
    ASSERT_TRUE(waitFor([&] { return rig.value(kYaw) == 180.0; }));
    ASSERT_TRUE(rig.syncWithBridge(1.5));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Only the server's relay of the peer's own value: the bridge sent nothing.
    EXPECT_EQ(rig.peer->valuesOf(5), std::vector<double>({ 200.0 }));
    EXPECT_EQ(rig.peer->valuesOf(8), std::vector<double>({ 1.5 }));
}

TEST(Bridge, HostAutomationIsSentInParameterUnits)
{
    Rig rig;
    auto& pitch = rig.processor.parameter(kPitch);
    std::thread([&] { pitch.setValue(static_cast<float>(pitch.normalise(30.0))); }).join();
    ASSERT_TRUE(waitFor([&] { return !rig.peer->valuesOf(6).empty(); }));
    // The host's normalised value is a float: 30 degrees within its precision.
    EXPECT_NEAR(rig.peer->valuesOf(6).front(), 30.0, 1e-4);
    EXPECT_TRUE(rig.peer->valuesOf(5).empty());
}

TEST(Bridge, GestureMessagesNameTheParameterByItsKey)
{
    Rig rig;
    struct Case {
        double key;
        std::vector<int> events; // host gesture begins as the index, ends as -1 - index
    };
    std::vector<Case> const cases {
             { 6.0, { kPitch, -1 - kPitch } }, // "Pitch Rotation"
             { 6.9, { kPitch, -1 - kPitch } }, // truncated
             { 9.0, {} }, // the output list: no parameter
             { 40.0, {} }, // outside the table
             { 65536.0 + 8.0, { kGain, -1 - kGain } }, // to int, then to unsigned short
             { -1.0, {} },
         };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case const& c = cases[i];
        GestureListener host;
        rig.processor.addListener(&host);
        ASSERT_EQ(rig.peer->send(1, c.key), ZEV::UI::Status::Success);
        ASSERT_EQ(rig.peer->send(2, c.key), ZEV::UI::Status::Success);
        ASSERT_TRUE(rig.syncWithBridge(0.25 * double(i + 1)));
        EXPECT_EQ(host.seen(), c.events) << "gesture value " << c.key;
        rig.processor.removeListener(&host);
    }
}

TEST(Bridge, MessagesOutsideTheTableAreIgnored)
{
    Rig rig;
    ASSERT_TRUE(waitFor([&] { return rig.valuesOfList(9).size() == 1; }));
    for (unsigned short key : { 11, 28, 0xffff }) {
        ZEV::UI::Message message { 0, rig.bridge.instance.load(), key, 1.0 };
        rig.bridge.eventHandler.onMessage(&message);
    }
    EXPECT_EQ(rig.valuesOfList(9).size(), 1u);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(rig.value(index), 0.0);
}

TEST(Bridge, ConnectingReplaysTheServersValuesIntoParametersAndOwnKeys)
{
    Rig rig([](Rig& r) {
        // Changes before connecting are not sent: there is no client yet.
        r.processor.parameter(kYaw).setValue(static_cast<float>(r.processor.parameter(kYaw).normalise(90.0)));
        r.processor.parameter(kGain).setValue(static_cast<float>(r.processor.parameter(kGain).normalise(3.0)));
    });
    // A new instance's stored values are all 0.
    ASSERT_TRUE(waitFor([&] { return !rig.valuesOfList(9).empty() && !rig.valuesOfList(10).empty(); }));
    EXPECT_EQ(rig.valuesOfList(9), std::vector<double>({ 0.0 }));
    EXPECT_EQ(rig.valuesOfList(10), std::vector<double>({ 0.0 }));
    EXPECT_TRUE(waitFor([&] { return rig.value(kYaw) == 0.0 && rig.value(kGain) == 0.0; }));
}

TEST(Bridge, UnusableValuesChangeNothing)
{
    Rig rig;
    ASSERT_TRUE(waitFor([&] { return rig.valuesOfList(9).size() == 1 && rig.valuesOfList(10).size() == 1; }));
    for (unsigned short key : { 1, 9, 10, 5 })
        for (double value : { 1e300, -1e300, 4294967296.0 + 6.0 })
            ASSERT_EQ(rig.peer->send(key, value), ZEV::UI::Status::Success);
    ASSERT_EQ(rig.peer->send(2, 6.0), ZEV::UI::Status::Success);
    ASSERT_TRUE(rig.syncWithBridge(2.0));
    EXPECT_EQ(rig.valuesOfList(9).size(), 1u);
    EXPECT_EQ(rig.valuesOfList(10).size(), 1u);
    EXPECT_EQ(rig.value(kYaw), 0.0);
    EXPECT_TRUE(rig.host.seen().empty());

    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const infinity = std::numeric_limits<double>::infinity();
    for (double value : { nan, infinity, 1e300 }) {
        rig.bridge.handlers[1].callback(value);
        rig.bridge.handlers[5].callback(value);
        ZEV::UI::Message message { 0, rig.bridge.instance.load(), 9, value };
        rig.bridge.eventHandler.onMessage(&message);
    }
    EXPECT_EQ(rig.value(kYaw), 0.0);
    EXPECT_TRUE(rig.host.seen().empty());
    EXPECT_EQ(rig.valuesOfList(9).size(), 1u);
}

TEST(Bridge, WithoutAServerConnectReturnsAfterTheWaitsAndSendsNothing)
{
    ConverterLikeProcessor processor;
    ConverterBridge bridge(&processor, closedPort(), true);
    auto const start = std::chrono::steady_clock::now();
    bridge.connect();
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 2.0);
    EXPECT_LT(seconds, 6.0); // the client's own waits (about 2 s) and the readiness wait
    EXPECT_EQ(bridge.instance.load(), ZEV::UI::kNoInstance);
    auto& yaw = processor.parameter(kYaw);
    yaw.setValue(0.75f); // dropped by the client that is not ready
    EXPECT_EQ(yaw.getDenormalisedValue(), 90.0);
}

TEST(Bridge, ParametersOutliveTheBridgeWithoutSending)
{
    ConverterLikeProcessor processor;
    {
        ConverterBridge bridge(&processor, serverPort(), true);
        bridge.connect();
    }
    // The senders are gone with the bridge (AddressSanitizer would see a
    // sender reaching the destroyed bridge).
    processor.parameter(kPitch).setValue(0.25f);
    EXPECT_EQ(processor.parameter(kPitch).getDenormalisedValue(), -90.0);
}

TEST(Bridge, ControllerBridgeReceivesTheServerDefaultsOnAllItsKeys)
{
    using ControllerBridge = ZEV::UI::JuceReact<UIID::Control>;
    static_assert(ControllerBridge::kNumKeys == 28, "the controller keeps 28 keys");
    ConverterLikeProcessor processor; // its four parameters take keys 5 to 8
    ControllerBridge bridge(&processor, serverPort(), true);
    std::mutex lock;
    std::map<unsigned short, std::vector<double>> seen;
    for (unsigned short key = 9; key < 28; ++key)
        bridge.handlers[key].callback = [&, key](double value) {
            std::lock_guard<std::mutex> guard(lock);
            seen[key].push_back(value);
        };
    bridge.connect();
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return seen.count(27) == 1;
    }));
    std::map<unsigned short, double> const defaults { { 9, 0.8 }, { 10, 0 }, { 11, 0 }, { 12, 0 }, { 13, 0 },
                                                      { 14, 90 }, { 15, -1 }, { 16, 1 }, { 17, 0 }, { 18, 0 },
                                                      { 19, 1 }, { 20, 1 }, { 21, 0 }, { 22, 0 }, { 23, -1 },
                                                      { 24, 0 }, { 25, 1 }, { 26, 0 }, { 27, 25 } };
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto const& [key, value] : defaults)
            EXPECT_EQ(seen[key], std::vector<double>({ value })) << "key " << key;
    }
    // Room height, length and width land in the first three parameters
    // (within the precision of the host's float value).
    EXPECT_NEAR(processor.parameter(0).getDenormalisedValue(), 12.0, 1e-4);
    EXPECT_NEAR(processor.parameter(1).getDenormalisedValue(), 20.0, 1e-4);
    EXPECT_NEAR(processor.parameter(2).getDenormalisedValue(), 18.0, 1e-4);
    // A key past the table is ignored.
    ZEV::UI::Message message { 1, bridge.instance.load(), 28, 1.0 };
    bridge.eventHandler.onMessage(&message);
}

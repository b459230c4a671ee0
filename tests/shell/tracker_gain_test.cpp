// A tracker's quaternion of any norm becomes a rotation of gain 1: the
// shell stores it normalised, and a rotator fed the stored orientation never
// raises the energy of the field.
#include "OscTestSupport.h"
#include "engine/spatial/ZEV_Core.h"
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <oscpack/osc/OscReceivedElements.h>

#include <cmath>
#include <limits>
#include <random>

using namespace OscTest;

namespace {

using ZEV::PluginShell;
using ZEV::PluginShellClient;
using ZEV::ZvQuat;

// Sends quaternions to the shell as OSC messages, reads back the orientation it holds and measures
// how a third-order rotator changes the energy of a noise block turned by it. Two routes lead in:
// deliver() calls the shell's handler directly, so the result can be read on return, while the UDP
// test goes through sockets and has to poll. The shell outlives the single test, so the fixture
// selects the OSC source beforehand and restores source and quaternion afterwards.
constexpr int kFrames = 256;

// Squares and sum are formed in double, which keeps rounding over 16 * 256 = 4096 samples far
// below the tests' tolerance of 1e-4.
double energy(ZEV::AudioBufferList const& list)
{
    double sum = 0.0;
    for (int c = 0; c < list.numChannels; ++c)
        for (int i = 0; i < list.numFrames; ++i)
            sum += double(list.channels[c][i]) * list.channels[c][i];
    return sum;
}

// Runs the shell's handler on the calling thread, without a socket. ReceivedPacket only points
// into the stream's buffer, so m has to live until the handler returns.
void deliver(ZvQuat q)
{
    OscMessage m;
    m.stream << osc::BeginMessage("/zev/listener/unityquat") << q.x << q.y << q.z << q.w << osc::EndMessage;
    PluginShell::get()->processOscOrientation(
        osc::ReceivedMessage(osc::ReceivedPacket(m.stream.Data(), int(m.stream.Size()))));
}

// Works in double because the square of a large float component, such as 1e20, would overflow
// float, and float rounding would eat into the 1e-6 tolerance.
double norm(ZvQuat q) { return std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w); }

// Third-order rotator output energy over input energy for one block.
class RotatorProbe {
public:
    // The fixed seed gives every probe the same noise block, so gains from different tests and
    // runs are comparable.
    RotatorProbe()
    {
        ZEV::CoreError error = ZEV::CoreError::Success;
        rotator = ZEV::CreateAmbiRotatorUPtr(error, kFrames, ZEV::AmbisonicsFormat::AmbiX3rd);
        EXPECT_EQ(error, ZEV::CoreError::Success);
        std::mt19937 rng(5);
        std::normal_distribution<float> noise;
        for (int c = 0; c < in.numChannels; ++c)
            for (int i = 0; i < kFrames; ++i)
                in.channels[c][i] = noise(rng);
    }
    // Returns 1 when the energy is kept. The tests bound the value only from above, so a loss
    // passes.
    double gain(ZvQuat q)
    {
        rotator->setRotation(q);
        rotator->processRotation(out, in, kFrames);
        return energy(out) / energy(in);
    }

private:
    std::unique_ptr<ZEV::AmbiRotator> rotator;
    // Third order has (3 + 1)^2 = 16 channels.
    ZEV::AudioBufferList in { kFrames, 16 };
    ZEV::AudioBufferList out { kFrames, 16 };
};

class TrackerGain : public testing::Test {
protected:
    void SetUp() override
    {
        client.setOrientationSourceType(PluginShell::OrientationSourceType::Osc);
        client.setListenerQuat({ 0, 0, 0, 1 });
    }
    void TearDown() override
    {
        // The shell stays alive after this client is gone, so whatever is left set here would be
        // seen by the next test in the process.
        client.setOrientationSourceType(PluginShell::OrientationSourceType::Parameters);
        client.setListenerQuat({ 0, 0, 0, 0 }); // as a fresh shell holds it
    }
    PluginShellClient client { PluginShell::get() };
};

} // namespace

TEST_F(TrackerGain, StoredOrientationIsUnitForAnyNormFromAThousandthToAThousand)
{
    RotatorProbe probe;
    std::mt19937 rng(11);
    std::normal_distribution<float> component;
    std::uniform_real_distribution<double> decades(-3.0, 3.0);
    for (int trial = 0; trial < 200; ++trial) {
        ZvQuat q { component(rng), component(rng), component(rng), component(rng) };
        // Separates direction from length: with norm(q) = 2 and a drawn exponent of 1 the scale is
        // 10 / 2 = 5 and the sent norm becomes 10. Drawing the exponent evenly gives small norms
        // as many trials as large ones.
        double const scale = std::pow(10.0, decades(rng)) / norm(q);
        q = { float(q.x * scale), float(q.y * scale), float(q.z * scale), float(q.w * scale) };
        deliver(q);
        ZvQuat const stored = client.getListenerQuat();
        ASSERT_NEAR(norm(stored), 1.0, 1e-6) << "trial " << trial;
        double const gain = probe.gain(stored);
        ASSERT_TRUE(std::isfinite(gain)) << "trial " << trial;
        ASSERT_LE(gain, 1.0 + 1e-4) << "trial " << trial << " norm " << norm(q);
    }
}

// The tracker's messages come from a raw UDP peer, as over the network.
TEST_F(TrackerGain, OversizedQuaternionsFromATrackerStayUnit)
{
    UdpPeer tracker;
    client.setListenToOsc("127.0.0.1", static_cast<unsigned short>(tracker.port()));
    // The shell writes to the tracker first, and the source port of that datagram is where the
    // quaternions have to be sent.
    auto const subscription = tracker.receive(3000ms);
    ASSERT_TRUE(subscription);
    RotatorProbe probe;
    // Expected is sent divided by its norm. { 1e20, 0, 0, 1e20 } has norm 1.414e20 and gives
    // 0.7071 twice, although the squares of 1e40 do not fit a float.
    struct Case {
        ZvQuat sent;
        ZvQuat expected;
    } const cases[] = {
        { { 1000, 0, 0, 0 }, { 1, 0, 0, 0 } },
        { { 0, 0, 0, 2 }, { 0, 0, 0, 1 } },
        { { 1e20f, 0, 0, 1e20f }, { std::sqrt(0.5f), 0, 0, std::sqrt(0.5f) } },
        { { 0.5f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f, 0.5f } },
    };
    for (auto const& c : cases) {
        OscMessage m;
        m.stream << osc::BeginMessage("/zev/listener/unityquat") << c.sent.x << c.sent.y << c.sent.z << c.sent.w
                 << osc::EndMessage;
        tracker.sendTo(subscription->fromPort, m.stream);
        // The message arrives asynchronously, so the stored value is polled. Neighbouring cases
        // expect different orientations, so the value left by one cannot satisfy the next.
        auto const near = [&] {
            ZvQuat const q = client.getListenerQuat();
            return std::fabs(q.x - c.expected.x) < 1e-6f && std::fabs(q.y - c.expected.y) < 1e-6f &&
                   std::fabs(q.z - c.expected.z) < 1e-6f && std::fabs(q.w - c.expected.w) < 1e-6f;
        };
        ASSERT_TRUE(OscTest::waitUntil(near, 3000ms)) << c.sent.x << " " << c.sent.w;
        EXPECT_LE(probe.gain(client.getListenerQuat()), 1.0 + 1e-4);
    }
    // Ends the subscription while the tracker's socket still exists, since the peer is a local of
    // this test.
    client.unsubscribeOrientation();
}

// Norms that give no direction leave the orientation as it was.
TEST_F(TrackerGain, QuaternionsWithoutAUsableNormAreIgnored)
{
    // The norm is exactly 1 (4 * 0.25), so the exact comparisons below hold, and the value differs
    // from the identity, so a reset would show as well.
    deliver({ 0.5f, 0.5f, 0.5f, 0.5f });
    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // 1e-7 is finite and not zero but still ignored, while the first test needs norms down to 1e-3
    // to be accepted: the shell's lower limit has to lie between the two.
    for (ZvQuat q : { ZvQuat { 0, 0, 0, 0 }, ZvQuat { 1e-7f, 0, 0, 0 }, ZvQuat { inf, 0, 0, 1 },
             ZvQuat { nan, 0, 0, 1 }, ZvQuat { 3e38f, 3e38f, 3e38f, inf } }) {
        deliver(q);
        ZvQuat const stored = client.getListenerQuat();
        EXPECT_EQ(stored.x, 0.5f);
        EXPECT_EQ(stored.w, 0.5f);
    }
}

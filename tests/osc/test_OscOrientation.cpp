/*
 * Checks which setter calls on the target an OSC orientation message leads to, and what it prints.
 * The table tests build each packet in memory, parse it and pass it straight to the handler, while
 * a recording target turns each setter call into text to compare with the row. The last test sends
 * messages over UDP from a Python process instead, so calls are recorded while the test thread
 * waits, which is why the recorder takes a lock.
 */
#include "OscTestSupport.h"
#include "shell/OscOrientationListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>

using namespace OscTest;

namespace {

// Records what the orientation input asks of the shell, in order.
class RecordingTarget : public ZEV::OscOrientationTarget {
public:
    // Atomic because the handler may ask for it on the listener's thread while the test owns the
    // object.
    std::atomic<bool> accepting { true };

    bool acceptsOscOrientation() const override { return accepting; }
    void setListenerQuat(ZEV::ZvQuat q) override
    {
        char text[128];
        // %g keeps six significant digits, so 0.70710678 is recorded as 0.707107. The expected
        // strings in the table rely on that rounding.
        std::snprintf(text, sizeof text, "quat %g %g %g %g", q.x, q.y, q.z, q.w);
        record(text);
    }
    void setListenerRoll(float degrees) override { record("roll " + format(degrees)); }
    void setListenerPitch(float degrees) override { record("pitch " + format(degrees)); }
    void setListenerYaw(float degrees) override { record("yaw " + format(degrees)); }

    std::vector<std::string> calls()
    {
        // Returns a copy made under the lock, so the caller can look at it while further calls are
        // being recorded.
        std::lock_guard<std::mutex> guard(lock);
        return recorded;
    }

private:
    static std::string format(float v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    void record(std::string call)
    {
        std::lock_guard<std::mutex> guard(lock);
        recorded.push_back(std::move(call));
    }

    std::mutex lock;
    std::vector<std::string> recorded;
};

using Builder = void (*)(osc::OutboundPacketStream&);

// One message and its full expected effect. An empty printed text is checked too: it asserts that
// the message is dropped silently, unlike the rows that expect an error line.
struct Row {
    char const* name;
    Builder build;
    char const* call; // expected call, or "" for none
    char const* printed; // expected standard output
};

float const kNaN = std::numeric_limits<float>::quiet_NaN();
float const kInf = std::numeric_limits<float>::infinity();

// clang-format off
Row const kTable[] = {
    { "quaternion stored normalised",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/unityquat") << 0.0f << 0.7071f << 0.0f << 0.7071f << osc::EndMessage; },
      "quat 0 0.707107 0 0.707107", "" },
    { "quaternion of norm sqrt(30) divided by it",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/unityquat") << 1.0f << 2.0f << 3.0f << 4.0f << osc::EndMessage; },
      "quat 0.182574 0.365148 0.547723 0.730297", "" },
    { "unit quaternion kept exactly",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/unityquat") << 0.5f << -0.5f << 0.5f << 0.5f << osc::EndMessage; },
      "quat 0.5 -0.5 0.5 0.5", "" },
    { "quaternion of norm 0: ignored",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/unityquat") << 0.0f << 0.0f << 0.0f << 0.0f << osc::EndMessage; },
      "", "" },
    { "roll", [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/r") << 10.0f << osc::EndMessage; }, "roll 10", "" },
    { "pitch", [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/p") << -20.0f << osc::EndMessage; }, "pitch -20", "" },
    { "yaw", [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/y") << 30.0f << osc::EndMessage; }, "yaw 30", "" },
    { "quaternion of three floats: silent",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/unityquat") << 0.1f << 0.2f << 0.3f << osc::EndMessage; },
      "", "" },
    { "quaternion of five floats: silent",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/unityquat") << 0.1f << 0.2f << 0.3f << 0.4f << 0.5f << osc::EndMessage; },
      "", "" },
    { "quaternion with an int32",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/unityquat") << 0.0f << 0.7071f << osc::int32(0) << 0.7071f << osc::EndMessage; },
      "", "error while parsing message: /zev/listener/unityquat: wrong argument type\n" },
    { "pitch without argument",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/p") << osc::EndMessage; },
      "", "error while parsing message: /zev/listener/p: missing argument\n" },
    { "pitch with two floats",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/p") << 10.0f << 20.0f << osc::EndMessage; },
      "", "error while parsing message: /zev/listener/p: too many arguments\n" },
    { "yaw as int32",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/y") << osc::int32(30) << osc::EndMessage; },
      "", "error while parsing message: /zev/listener/y: wrong argument type\n" },
    { "roll as double",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/r") << 30.0 << osc::EndMessage; },
      "", "error while parsing message: /zev/listener/r: wrong argument type\n" },
    { "quaternion with NaN dropped",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/unityquat") << 0.0f << kNaN << 0.0f << 1.0f << osc::EndMessage; },
      "", "" },
    { "infinite yaw dropped",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/y") << kInf << osc::EndMessage; },
      "", "" },
    { "address compared case-sensitively",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/Y") << 30.0f << osc::EndMessage; },
      "", "" },
    { "longer address ignored",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/listener/yaw") << 30.0f << osc::EndMessage; },
      "", "" },
    { "other prefix ignored",
      [](osc::OutboundPacketStream& s) { s << osc::BeginMessage("/zev/transport/seconds") << osc::int64(48000) << osc::int32(48000) << osc::EndMessage; },
      "", "" },
};
// clang-format on

void apply(Row const& row, RecordingTarget& target)
{
    // The received message refers to the bytes in this stream without copying them, so m has to
    // outlive the handler call.
    OscMessage m;
    row.build(m.stream);
    osc::ReceivedMessage const message(osc::ReceivedPacket(m.stream.Data(), int(m.stream.Size())));
    ZEV::processOscOrientation(message, target);
}

} // namespace

TEST(OscOrientation, MessageTable)
{
    for (Row const& row : kTable) {
        SCOPED_TRACE(row.name);
        RecordingTarget target;
        testing::internal::CaptureStdout();
        apply(row, target);
        // Capture ends before the first check, since a failure that gtest reports during capture
        // would land in the captured text.
        std::string const printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, row.printed);
        // The other branch compares with a list of exactly one call, so a message that triggers
        // its setter twice fails as well.
        if (*row.call == '\0')
            EXPECT_TRUE(target.calls().empty());
        else
            EXPECT_EQ(target.calls(), std::vector<std::string> { row.call });
    }
}

TEST(OscOrientation, EverythingIgnoredWhileAnotherSourceDrives)
{
    RecordingTarget target;
    // With the target refusing, the malformed rows must not print their error lines either, so one
    // capture and one target serve the whole table.
    target.accepting = false;
    testing::internal::CaptureStdout();
    for (Row const& row : kTable)
        apply(row, target);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(target.calls().empty());
}

// A python3-liblo tracker: the listener subscribes with "/zev/listener",
// 4000 ms and its own port, and the tracker's messages reach the target in
// order, the bad ones printing their lines.
TEST(OscOrientation, ListenerFollowsALibloTracker)
{
    ChildProcess tracker({ "/usr/bin/python3", peerScript("tracker.py") });
    // The tracker's first output line is the port it listens on. The long limit leaves room for
    // the Python interpreter to start.
    auto const portLine = tracker.readLine(10000ms);
    ASSERT_TRUE(portLine);

    // Declared outside the block below so that it outlives the listener, which holds on to it.
    RecordingTarget target;
    testing::internal::CaptureStdout();
    {
        OscOrientationListener listener(IpEndpointName(127, 0, 0, 1, std::stoi(*portLine)), target);
        auto const subscription = tracker.readLine(5000ms);
        ASSERT_TRUE(subscription);
        auto const w = split(*subscription);
        // The line holds a keyword, the type tags, the period, the reply port from the message and
        // the port the datagram came from.
        ASSERT_EQ(w.size(), 5u) << *subscription;
        EXPECT_EQ(w[0], "subscribe");
        EXPECT_EQ(w[1], "ii");
        EXPECT_EQ(w[2], "4000");
        EXPECT_EQ(w[3], w[4]) << "reply port is the listener's own port";
        EXPECT_EQ(tracker.readLine(5000ms), std::string("sent"));
        // "sent" only tells that the tracker has finished sending. The datagrams may still be on
        // their way, so the test waits until three calls have been recorded.
        EXPECT_TRUE(waitUntil([&] { return target.calls().size() >= 3; }, 5000ms));
    }
    std::string const printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(tracker.wait(), 0);

    EXPECT_EQ(target.calls(), (std::vector<std::string> { "quat 0 0.707107 0 0.707107", "yaw 30", "roll 5" }));
    EXPECT_EQ(printed,
        "error while parsing message: /zev/listener/p: missing argument\n"
        "error while parsing message: /zev/listener/p: too many arguments\n"
        "error while parsing message: /zev/listener/unityquat: wrong argument type\n");
}

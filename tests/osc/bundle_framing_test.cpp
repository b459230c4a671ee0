// Bundles whose element sizes would stall or mislead oscpack's bundle walk
// are dropped by both receive paths before oscpack sees them.
#include "OscTestSupport.h"
#include "shell/OscDatagramCheck.h"
#include "shell/OscSource.h"
#include "shell/OscSubscriber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace OscTest;
using std::chrono::milliseconds;

namespace {

using Bytes = std::vector<char>;

// Appends the most significant byte first, as OSC numbers are sent: 12 becomes 00 00 00 0c.
void put32(Bytes& out, uint32_t v)
{
    for (int k = 3; k >= 0; --k)
        out.push_back(char((v >> (8 * k)) & 0xff));
}

// 8 bytes of tag and 8 of time, so the first element's size starts at offset 16.
Bytes bundleHeader()
{
    Bytes b { '#', 'b', 'u', 'n', 'd', 'l', 'e', '\0' };
    put32(b, 0);
    put32(b, 1); // time tag "immediately"
    return b;
}

// "/a" with one int32: 12 bytes.
Bytes message()
{
    Bytes m { '/', 'a', '\0', '\0', ',', 'i', '\0', '\0' };
    put32(m, 7);
    return m;
}

// The declared size is written as given and not compared with the element, which lets tests lie
// about it. The bundle is a copy, so the caller's stays as it was and can be extended again.
Bytes withElement(Bytes bundle, uint32_t declaredSize, Bytes const& element)
{
    put32(bundle, declaredSize);
    bundle.insert(bundle.end(), element.begin(), element.end());
    return bundle;
}

// The datagram that stalls oscpack 1.1.0: an element of size -4, then a
// message, 44 bytes in all.
Bytes stallingBundle()
{
    Bytes tail;
    char const text[] = "/zev/test/marker\0\0\0\0,\0\0";
    // 16 characters of address, 4 zeros, then the comma with 2 zeros and the literal's own
    // terminator: 24 bytes.
    tail.assign(text, text + 24);
    // A walk moves on by the 4 bytes of the size field plus the size. With -4 that is a step of 0,
    // so it would stay at the same element for good. The total is 16 + 4 + 24 = 44 bytes.
    Bytes b = withElement(bundleHeader(), 0xFFFFFFFCu, tail);
    EXPECT_EQ(b.size(), 44u);
    return b;
}

// Runs work on its own thread and ends the whole program when it does not
// finish in time: a stalled receive loop cannot be recovered otherwise.
void runWithDeadline(std::function<void()> const& work, milliseconds limit)
{
    std::atomic<bool> done { false };
    std::thread worker([&] {
        work();
        done = true;
    });
    // On a hang the worker still uses this frame's variables and cannot be joined, and destroying
    // a joinable std::thread would call terminate. _Exit ends the process without running
    // destructors that the worker might collide with.
    if (!waitUntil([&] { return done.load(); }, limit)) {
        std::fprintf(stderr, "still running after %d ms: the receive loop hangs\n", int(limit.count()));
        std::_Exit(1);
    }
    worker.join();
}

} // namespace

TEST(OscBundleFraming, AcceptsMessagesAndWellFramedBundles)
{
    Bytes const m = message();
    Bytes const one = withElement(bundleHeader(), 12, m);
    Bytes const two = withElement(one, 12, m);
    // The inner bundle is 16 + 4 + 12 = 32 bytes, and that is the size declared for it, so the
    // check has to accept a bundle as an element.
    Bytes const nested = withElement(bundleHeader(), uint32_t(one.size()), one);
    struct Case {
        char const* name;
        Bytes bytes;
    } const cases[] = {
        { "message", m },
        { "empty bundle", bundleHeader() },
        { "one element", one },
        { "two elements", two },
        { "nested bundle", nested },
    };
    for (auto const& c : cases)
        EXPECT_TRUE(ZEV::isWellFramedOscDatagram(c.bytes.data(), c.bytes.size())) << c.name;
}

TEST(OscBundleFraming, RefusesBundlesWhoseSizesLie)
{
    Bytes const m = message();
    Bytes const one = withElement(bundleHeader(), 12, m);
    // The outer size will be true and only the inner one false, so refusing this takes a check of
    // nested bundles as well.
    Bytes badInner = withElement(bundleHeader(), 0xFFFFFFFCu, m);
    Bytes truncatedHeader = bundleHeader();
    // Leaves the tag and half of the time. 12 is a multiple of 4, so the rule on the length alone
    // would not refuse it.
    truncatedHeader.resize(12);
    Bytes badTag = one;
    badTag[1] = 'B';
    Bytes oddLength = one;
    // 33 bytes: a sound bundle with one byte too many.
    oddLength.push_back('\0');
    struct Case {
        char const* name;
        Bytes bytes;
    } const cases[] = {
        { "size -4 (44 bytes)", stallingBundle() },
        { "size -8", withElement(bundleHeader(), 0xFFFFFFF8u, m) },
        { "size 0", withElement(bundleHeader(), 0, m) },
        { "size not a multiple of 4", withElement(bundleHeader(), 10, m) },
        { "size beyond the packet", withElement(bundleHeader(), 16, m) },
        { "size 2^31", withElement(bundleHeader(), 0x80000000u, m) },
        { "nested bundle with size -4", withElement(bundleHeader(), uint32_t(badInner.size()), badInner) },
        { "header cut short", truncatedHeader },
        { "not #bundle", badTag },
        { "length not a multiple of 4", oddLength },
        { "empty datagram", Bytes {} },
    };
    // Most cases break one rule at a time. Size 10, for instance, would fit into the 12 bytes
    // present and fails for its alignment, whereas 16 is aligned but reaches past the end. -8
    // would make a walk step back by 4.
    for (auto const& c : cases)
        EXPECT_FALSE(ZEV::isWellFramedOscDatagram(c.bytes.data(), c.bytes.size())) << c.name;
}

// Messages whose type tags name arguments that are not there. oscpack
// reads a blob's size and skips that far without checking the end.
TEST(OscMessageFraming, ArgumentsMustLieInsideTheMessage)
{
    // Takes ints so that characters, plain zeros and hexadecimal values can be mixed in one list.
    auto const bytes = [](std::initializer_list<int> values) {
        Bytes b;
        for (int v : values)
            b.push_back(char(v));
        return b;
    };
    Bytes blob { '/', 'b', '\0', '\0', ',', 'b', '\0', '\0' };
    // A blob's size leaves out its padding: 3 bytes of data and 1 zero fill the last four, 16
    // bytes in all.
    put32(blob, 3);
    blob.insert(blob.end(), { 'x', 'y', 'z', '\0' });
    Bytes blobTooLong = blob;
    // The lowest byte of the size, which lies at offsets 8 to 11. The message then claims 5 bytes
    // where 4 are left.
    blobTooLong[11] = 5;
    Bytes blobNegative { '/', 'b', '\0', '\0', ',', 'b', '\0', '\0' };
    put32(blobNegative, 0xFFFFFFF0u);
    // The T tag carries its value in itself and has no argument bytes, so "hi" with its padding
    // ends the message properly.
    Bytes strings { '/', 's', '\0', '\0', ',', 's', 'T', '\0', 'h', 'i', '\0', '\0' };
    // The comma and four tags make 5 characters, padded to 8; the four floats then need 16 bytes.
    Bytes quat { '/', 'q', '\0', '\0', ',', 'f', 'f', 'f', 'f', '\0', '\0', '\0' };
    for (int i = 0; i < 4; ++i)
        put32(quat, 0x3F800000u);
    Bytes intMissing { '/', 'a', '\0', '\0', ',', 'i', 'i', '\0' };
    // Two ints are announced and one is supplied.
    put32(intMissing, 7);
    // What the fuzzer found: 27 blobs and no argument bytes.
    Bytes found = bytes({ 0x0a, 0x2e, 0x62, 0x62, 0x62, 0x62, 0x62, 0x00, 0x2c });
    // 9 + 27 + 8 = 44 bytes. The address takes the first 8 and the tag string the other 36, up to
    // the zero at the very end, so not even the first blob's size is there.
    found.insert(found.end(), 27, 'b');
    for (int v : { 0x22, 0x62, 0x62, 0x62, 0x62, 0x62, 0x04, 0x00 })
        found.push_back(char(v));
    // This and the next two have lengths that are multiples of 4 but lack the closing zero of the
    // argument, the address and the tags in turn.
    Bytes stringUnended { '/', 's', '\0', '\0', ',', 's', '\0', '\0', 'h', 'i', 'y', 'o' };
    Bytes addressUnended { '/', 'a', 'b', 'c' };
    Bytes tagsUnended { '/', 'a', '\0', '\0', ',', 'i', 'i', 'i' };

    struct Case {
        char const* name;
        Bytes bytes;
        bool passes;
    } const cases[] = {
        { "blob", blob, true },
        { "string and true", strings, true },
        { "four floats", quat, true },
        { "address only", bytes({ '/', 'a', 0, 0 }), true },
        { "no arguments", bytes({ '/', 'a', 0, 0, ',', 0, 0, 0 }), true },
        { "blob longer than the message", blobTooLong, false },
        { "blob of size -16", blobNegative, false },
        { "blob without a size", bytes({ '/', 'b', 0, 0, ',', 'b', 0, 0 }), false },
        { "second int missing", intMissing, false },
        { "fuzzer's 44 bytes", found, false },
        { "unknown type", bytes({ '/', 'a', 0, 0, ',', 'x', 0, 0 }), false },
        { "string without its end", stringUnended, false },
        { "address without its end", addressUnended, false },
        { "tags without their end", tagsUnended, false },
        { "tags without a comma", bytes({ '/', 'a', 0, 0, 'i', 0, 0, 0 }), false },
        // oscpack looks for a string's end only in the last byte of each four.
        { "address padded with a non-zero byte", bytes({ 4, 10, 0, 17, ',', 0, 0, 0 }), false },
        { "bundle holding a bad message", withElement(bundleHeader(), uint32_t(found.size()), found), false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ZEV::isWellFramedOscDatagram(c.bytes.data(), c.bytes.size()), c.passes) << c.name;
}

TEST(OscBundleFraming, PublisherServesAfterTheStallingBundleAndStopsInTime)
{
    runWithDeadline(
        [] {
            // Atomic because the handler sets it while the test's thread polls it.
            std::atomic<int> marker { -1 };
            auto source = std::make_unique<OscSource>("/zev/test", IpEndpointName::ANY_PORT,
                [&marker](osc::ReceivedMessage const& m) {
                    if (std::strcmp(m.AddressPattern(), "/zev/test/marker") == 0)
                        marker = m.ArgumentsBegin()->AsInt32();
                });
            UdpPeer peer;
            Bytes const bad = stallingBundle();
            peer.sendTo(source->port, bad.data(), bad.size());
            OscMessage mark;
            mark.stream << osc::BeginMessage("/zev/test/marker") << osc::int32(5) << osc::EndMessage;
            peer.sendTo(source->port, mark.stream);
            // The good message was sent after the bad bundle from the same socket, so a 5 here
            // shows that the receive loop got past the bundle. The bundle's own marker text has no
            // argument and could not produce it.
            EXPECT_TRUE(waitUntil([&] { return marker.load() == 5; }, 2000ms));

            // A subscription from the same peer is still honoured.
            OscMessage subscribe;
            subscribe.stream << osc::BeginMessage("/zev/test/subscribe") << osc::int32(2000)
                             << osc::int32(peer.port()) << osc::EndMessage;
            peer.sendTo(source->port, subscribe.stream);
            // The subscription is handled after sendTo has returned, so the list is polled until
            // the peer appears in it.
            EXPECT_TRUE(waitUntil([&] { return source->cleanupSubscribers().size() == 1; }, 2000ms));

            auto const before = Clock::now();
            // Destroying the source has to stop its receiving. If that never returned, the
            // deadline around the whole body would end the program, as the time check below would
            // not be reached.
            source.reset();
            EXPECT_LT(Clock::now() - before, 1000ms);
        },
        10000ms);
}

TEST(OscBundleFraming, SubscriberServesAfterTheStallingBundleAndStopsInTime)
{
    class Values : public osc::OscPacketListener {
    public:
        // Starts at a value that the test does not send, so 9 can only come from the message.
        std::atomic<int> last { -1 };

    protected:
        void ProcessMessage(osc::ReceivedMessage const& m, IpEndpointName const&) override
        {
            if (std::strcmp(m.AddressPattern(), "/zev/test/value") == 0)
                last = m.ArgumentsBegin()->AsInt32();
        }
    };
    runWithDeadline(
        [] {
            UdpPeer publisher;
            // Declared before the subscriber, which is given its address, so that it outlives the
            // subscriber even when an assertion leaves the lambda early.
            Values listener;
            auto subscriber = std::make_unique<OscSubscriber>(loopback(publisher.port()), "/zev/test", 4000ms,
                &listener);
            // The subscriber speaks first. The sender port of its request is where the test then
            // sends both the bad bundle and the value.
            auto const subscription = publisher.receive(2000ms);
            // Returns from the lambda alone, so runWithDeadline still sees the work as finished
            // and joins the thread.
            ASSERT_TRUE(subscription);
            Bytes const bad = stallingBundle();
            publisher.sendTo(subscription->fromPort, bad.data(), bad.size());
            OscMessage value;
            value.stream << osc::BeginMessage("/zev/test/value") << osc::int32(9) << osc::EndMessage;
            publisher.sendTo(subscription->fromPort, value.stream);
            // As in the publisher's test, the value was sent behind the bundle, so its arrival
            // shows that the loop is still running.
            EXPECT_TRUE(waitUntil([&] { return listener.last.load() == 9; }, 2000ms));

            auto const before = Clock::now();
            subscriber.reset();
            EXPECT_LT(Clock::now() - before, 1000ms);
        },
        10000ms);
}

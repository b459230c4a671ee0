// Upgrade accept value, frame parsing and writing, the server's 16-byte frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/FrameParser.h"
#include "shell/UIMessage.h"
#include "shell/WebSocketFrame.h"
#include "shell/WebSocketHandshake.h"

using ZEV::FrameParser;
using Bytes = std::vector<unsigned char>;

namespace {

std::string accept(const char* key)
{
    // A 20-byte digest takes 28 Base64 characters, and the last byte is for the terminating zero.
    char out[29] = {};
    ZEV::WebSocketHandshake::generate(key, out);
    return out;
}

TEST(WebSocketHandshake, AcceptValues)
{
    // The worked example of RFC 6455 (section 1.3), then keys
    // checked against an independent SHA-1/Base64.
    EXPECT_EQ(accept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_EQ(accept("AAAAAAAAAAAAAAAAAAAAAA=="), "ICX+Yqv66kxgM0FcWaLWlFLwTAI=");
    EXPECT_EQ(accept("x3JJHMbDL1EzLkh9GBhXDw=="), "HSmrc0sMlYUkAGmm5OPpG2HaGWk=");
    EXPECT_EQ(accept("+/+/+/+/+/+/+/+/+/+/+w=="), "M0DUs3om0SqzerhOhYSMM7WQuBQ=");
    // Only 24 characters are read.
    EXPECT_EQ(accept("dGhlIHNhbXBsZSBub25jZQ==trailing"), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketHandshake, Sha1OfOneBlockMatchesTheStandardVector)
{
    // "abc", padded: FIPS 180 example digest a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d.
    unsigned int block[16] = {0x61626380u};
    // The last word of a padded block holds the message length in bits, here 3 * 8 = 24. The first
    // word is "abc" followed by the 0x80 byte that starts the padding.
    block[15] = 24;
    unsigned int state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    // Works on the state in place. For a message of one block the resulting five words are the
    // digest.
    ZEV::WebSocketHandshake::sha1(state, block);
    const unsigned int expect[5] = {0xa9993e36u, 0x4706816au, 0xba3e2571u, 0x7850c26cu, 0x9cd0d89du};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(state[i], expect[i]);

    unsigned char digest[20] = {};
    char out[29] = {};
    // Twenty bytes are six groups of three plus two left over: 24 characters, then three more and
    // one "=" as padding.
    ZEV::WebSocketHandshake::base64(digest, out);
    EXPECT_STREQ(out, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
}

TEST(WebSocketHandshake, UpgradeAnswerText)
{
    EXPECT_EQ(ZEV::WebSocketHandshake::upgradeAnswer("dGhlIHNhbXBsZSBub25jZQ=="),
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

// A frame as a client would send it.
Bytes makeFrame(unsigned char first, const Bytes& payload, bool masked, int lengthForm = 0,
                const unsigned char mask[4] = nullptr)
{
    // Same bytes as the key 0x3D21FA37 used for the writer below, least significant byte first.
    static const unsigned char defaultMask[4] = {0x37, 0xFA, 0x21, 0x3D};
    if (!mask)
        mask = defaultMask;
    Bytes f{first};
    const unsigned long long n = payload.size();
    const unsigned char m = masked ? 0x80 : 0;
    // Zero picks the shortest form that holds the size. Passing a form lets a test announce a
    // small payload in a longer length field, such as 14 bytes in the 64-bit one.
    const int form = lengthForm ? lengthForm : (n < 126 ? 7 : n < 65536 ? 16 : 64);
    if (form == 7) {
        f.push_back(m | static_cast<unsigned char>(n));
    } else if (form == 16) {
        // 126 in the 7-bit field means that a 16-bit length follows, and 127 below a 64-bit one,
        // both with the most significant byte first.
        f.push_back(m | 126);
        f.push_back(static_cast<unsigned char>(n >> 8));
        f.push_back(static_cast<unsigned char>(n));
    } else {
        f.push_back(m | 127);
        for (int i = 7; i >= 0; --i)
            f.push_back(static_cast<unsigned char>(n >> (8 * i)));
    }
    if (masked)
        f.insert(f.end(), mask, mask + 4);
    // The four key bytes repeat over the payload, counted from its first byte.
    for (unsigned long long i = 0; i < n; ++i)
        f.push_back(masked ? payload[i] ^ mask[i & 3] : payload[i]);
    return f;
}

// The step of 7 is odd, so the values repeat only after 256 bytes. A payload that is shifted or
// unmasked with the wrong key byte therefore does not compare equal.
Bytes pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

struct Delivery {
    int calls = 0;
    Bytes payload;
    FrameParser::DataType type = FrameParser::Text;
    FrameParser::PayloadFunction sink()
    {
        // Copies the payload during the call because the pointer refers to memory that this struct
        // does not own.
        return [this](unsigned char* p, unsigned long long n, FrameParser::DataType t) {
            ++calls;
            payload.assign(p, p + n);
            type = t;
        };
    }
};

TEST(FrameParser, MaskedUIMessageFrame)
{
    const ZEV::UI::Message m{1, 2, 12, 30.0};
    Bytes payload(14);
    std::memcpy(payload.data(), &m, 14);
    Bytes frame = makeFrame(0x82, payload, true);
    // 2 header bytes, 4 for the masking key and 14 for the message. The second byte is the mask
    // bit 0x80 plus 14, which is 0x8E.
    ASSERT_EQ(frame.size(), 20u);
    EXPECT_EQ(frame[1], 0x8E);

    Delivery d;
    unsigned long long length = 0;
    EXPECT_EQ(FrameParser::parse(frame.data(), frame.size(), d.sink(), &length), FrameParser::Payload);
    // The length reported is that of the whole frame, header and key included, which is how far a
    // caller must move to reach the next one.
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.type, FrameParser::Binary);
    EXPECT_EQ(d.payload, payload);
}

TEST(FrameParser, EachLengthFormMaskedAndUnmasked)
{
    struct Case {
        size_t size;
        int form;
        int maskOffset; // where the masking key starts
    };
    // The sizes sit on both sides of the change from the 7-bit to the 16-bit form. The last two
    // use the 64-bit form for small payloads, so the parser must go by the length byte and not by
    // the size.
    const Case cases[] = {{0, 7, 2}, {125, 7, 2}, {126, 16, 4}, {256, 16, 4}, {1024, 16, 4},
                          {14, 64, 10}, {1000, 64, 10}};
    for (const auto& c : cases)
        for (bool masked : {false, true}) {
            const Bytes payload = pattern(c.size);
            Bytes frame = makeFrame(0x82, payload, masked, c.form);
            EXPECT_EQ(FrameParser::getLen(frame.data()), c.size);
            // getLenOffset() counts the extra length bytes, 0, 2 or 8. Added to the two fixed
            // header bytes it gives the place of the masking key, or of the payload if there is no
            // key.
            EXPECT_EQ(2 + FrameParser::getLenOffset(frame.data()), c.maskOffset);
            EXPECT_EQ(FrameParser::getMaskBit(frame.data()), masked);
            if (masked) {
                EXPECT_EQ(FrameParser::getMask(frame.data()), frame.data() + c.maskOffset);
            }
            Delivery d;
            unsigned long long length = 0;
            ASSERT_EQ(FrameParser::parse(frame.data(), frame.size(), d.sink(), &length), FrameParser::Payload)
                << c.size << " form " << c.form;
            EXPECT_EQ(length, frame.size());
            EXPECT_EQ(d.payload, payload) << c.size << " form " << c.form << " masked " << masked;
        }
    // The 256-byte frame's header: 7-bit 126, then 0x01 0x00.
    const Bytes f = makeFrame(0x82, pattern(256), true);
    // 256 is above 125, so the 7-bit field holds the marker 126 and the real length follows as
    // 0x0100.
    EXPECT_EQ(f[1] & 0x7F, 126);
    EXPECT_EQ(f[2], 0x01);
    EXPECT_EQ(f[3], 0x00);
}

TEST(FrameParser, LargePayloadWithRaisedLimit)
{
    const Bytes payload = pattern(70000);
    Bytes frame = makeFrame(0x82, payload, true);
    Delivery d;
    EXPECT_EQ(FrameParser::parse(frame.data(), frame.size(), d.sink()), FrameParser::TooLarge);
    EXPECT_EQ(d.calls, 0);
    // The same buffer is parsed a second time, so the refusal above must have left the masked
    // payload as it was. Had it been unmasked already, this pass would scramble it.
    EXPECT_EQ(FrameParser::parse(frame.data(), frame.size(), d.sink(), nullptr, 100000), FrameParser::Payload);
    EXPECT_EQ(d.payload, payload);
}

TEST(FrameParser, ResultsByOpcodeAndFin)
{
    struct Case {
        unsigned char first;
        int result;
        FrameParser::DataType type;
    };
    // Bit 0x80 of the first byte marks the final frame and the low four bits are the opcode. 0x02
    // lacks that bit and gives NotFinal. Opcode 1 is delivered as Text, while 0, 2 and 3 are
    // delivered as Binary.
    const Case cases[] = {
        {0x02, FrameParser::NotFinal, FrameParser::Binary}, {0x88, FrameParser::Close, FrameParser::Binary},
        {0x89, FrameParser::Ping, FrameParser::Binary},     {0x8A, FrameParser::Pong, FrameParser::Binary},
        {0x81, FrameParser::Payload, FrameParser::Text},    {0x80, FrameParser::Payload, FrameParser::Binary},
        {0x82, FrameParser::Payload, FrameParser::Binary},  {0x83, FrameParser::Payload, FrameParser::Binary},
    };
    for (const auto& c : cases) {
        Bytes frame = makeFrame(c.first, pattern(5), true);
        Delivery d;
        EXPECT_EQ(FrameParser::parse(frame.data(), frame.size(), d.sink()), c.result) << int(c.first);
        EXPECT_EQ(d.calls, c.result == FrameParser::Payload ? 1 : 0) << int(c.first);
        if (d.calls) {
            EXPECT_EQ(d.type, c.type);
        }
    }
}

TEST(FrameParser, IncompleteFramesAreLeftUntouched)
{
    // Every frame is cut at every position short of its end, so the cuts fall inside the length
    // field, the masking key and the payload. Size 200 brings in the 16-bit length.
    for (size_t size : {0, 14, 200}) {
        for (bool masked : {false, true}) {
            const Bytes frame = makeFrame(0x82, pattern(size), masked);
            for (size_t cut = 0; cut < frame.size(); ++cut) {
                Bytes partial(frame.begin(), frame.begin() + cut);
                Delivery d;
                // Heap copy of exactly cut bytes: reading past it would be caught.
                std::unique_ptr<unsigned char[]> exact(new unsigned char[cut ? cut : 1]);
                std::memcpy(exact.get(), partial.data(), cut);
                EXPECT_EQ(FrameParser::parse(exact.get(), cut, d.sink()), FrameParser::NeedMore)
                    << size << " cut " << cut;
                EXPECT_EQ(d.calls, 0);
                // The caller will offer these bytes again once more have arrived, so a partial
                // payload must not have been unmasked.
                EXPECT_EQ(0, std::memcmp(exact.get(), partial.data(), cut));
            }
        }
    }
    Delivery d;
    EXPECT_EQ(FrameParser::parse(nullptr, 10, d.sink()), FrameParser::NeedMore);
}

TEST(FrameParser, OversizedFramesAreRefusedFromTheHeader)
{
    Delivery d;
    // 0x0401 is 1025, one above the largest size accepted by default. The answer comes from the
    // header alone, before the masking key or payload has arrived.
    unsigned char sixteen[] = {0x82, 0xFE, 0x04, 0x01}; // 1025 bytes announced
    EXPECT_EQ(FrameParser::parse(sixteen, sizeof sixteen, d.sink()), FrameParser::TooLarge);
    unsigned char huge[] = {0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}; // 2^63
    EXPECT_EQ(FrameParser::parse(huge, sizeof huge, d.sink()), FrameParser::TooLarge);
    unsigned char max[] = {0x82, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // With the limit at its maximum no length is too large, so the parser has to wait for more.
    // Header and key plus this length, 14 + 2^64 - 1, no longer fit 64 bits.
    EXPECT_EQ(FrameParser::parse(max, sizeof max, d.sink(), nullptr, ~0ull), FrameParser::NeedMore);
    EXPECT_EQ(d.calls, 0);
}

TEST(FrameParser, ParseAllHandsOutEveryCompleteFrame)
{
    const Bytes a = makeFrame(0x82, pattern(14), true);
    const Bytes b = makeFrame(0x89, pattern(3), true); // ping
    const Bytes c = makeFrame(0x81, pattern(300), false);
    const Bytes d = makeFrame(0x82, pattern(20), true);
    Bytes stream;
    for (const Bytes* f : {&a, &b, &c, &d})
        stream.insert(stream.end(), f->begin(), f->end());

    std::vector<std::pair<int, Bytes>> got;
    // Control frames are reported through the same callback. A null payload pointer is stored as
    // an empty payload.
    auto collect = [&](int result, unsigned char* p, unsigned long long n, FrameParser::DataType) {
        got.emplace_back(result, p ? Bytes(p, p + n) : Bytes());
    };
    // Everything but the last 5 bytes: three frames now, the fourth later.
    Bytes buffer(stream.begin(), stream.end() - 5);
    unsigned long long consumed = 0;
    EXPECT_EQ(FrameParser::parseAll(buffer.data(), buffer.size(), collect, consumed), FrameParser::NeedMore);
    // The count stops at the start of the partial frame, so the bytes from there on are what the
    // caller has to keep.
    EXPECT_EQ(consumed, a.size() + b.size() + c.size());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(int(FrameParser::Payload), pattern(14)));
    EXPECT_EQ(got[1].first, FrameParser::Ping);
    EXPECT_EQ(got[2], std::make_pair(int(FrameParser::Payload), pattern(300)));

    // Keep the partial frame, append the rest, continue.
    Bytes rest(buffer.begin() + consumed, buffer.end());
    rest.insert(rest.end(), stream.end() - 5, stream.end());
    // NeedMore is also the normal end of a buffer that finishes exactly on a frame boundary. The
    // consumed count then equals the buffer size.
    EXPECT_EQ(FrameParser::parseAll(rest.data(), rest.size(), collect, consumed), FrameParser::NeedMore);
    EXPECT_EQ(consumed, d.size());
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].second, pattern(20));

    // A close frame stops the walk; an oversized frame stops before it.
    Bytes closing = makeFrame(0x88, {}, true);
    closing.insert(closing.end(), a.begin(), a.end());
    got.clear();
    EXPECT_EQ(FrameParser::parseAll(closing.data(), closing.size(), collect, consumed), FrameParser::Close);
    // The empty masked close frame takes 2 header bytes and 4 key bytes. It is itself reported,
    // but the data frame behind it is not.
    EXPECT_EQ(consumed, 6u);
    ASSERT_EQ(got.size(), 1u);
    Bytes oversized = a;
    const Bytes big = makeFrame(0x82, pattern(2000), true);
    oversized.insert(oversized.end(), big.begin(), big.end());
    got.clear();
    EXPECT_EQ(FrameParser::parseAll(oversized.data(), oversized.size(), collect, consumed), FrameParser::TooLarge);
    // The oversized frame is neither counted as consumed nor handed to the callback, so consumed
    // points at its first byte.
    EXPECT_EQ(consumed, a.size());
    EXPECT_EQ(got.size(), 1u);
}

TEST(FrameParser, WrittenFramesHaveTheRightHeaderAndUnmaskToTheInput)
{
    struct Case {
        size_t size;
        size_t frameSize;
        Bytes header; // bytes 0 .. header end, masking key excluded
    };
    // The frame size is header plus key plus payload: 2 + 4 + 125 = 131, then 4 + 4 + 126 = 134
    // once the 16-bit length is needed. 0xFD is the mask bit plus 125.
    const Case cases[] = {
        {0, 6, {0x82, 0x80}},
        {125, 131, {0x82, 0xFD}},
        {126, 134, {0x82, 0xFE, 0x00, 0x7E}},
        {1024, 1032, {0x82, 0xFE, 0x04, 0x00}},
    };
    const uint32_t key = 0x3D21FA37u;
    for (const auto& c : cases) {
        Bytes input = pattern(c.size);
        const Bytes original = input;
        Bytes written;
        const int r = FrameParser::writeFrame(
            input.data(), input.size(), FrameParser::Binary,
            [&](unsigned char* f, unsigned long long n) { written.assign(f, f + n); }, key);
        ASSERT_EQ(r, 0);
        ASSERT_EQ(written.size(), c.frameSize);
        EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), written.begin()));
        const size_t maskAt = c.header.size();
        EXPECT_EQ(written[maskAt], 0x37); // least significant byte first
        EXPECT_EQ(written[maskAt + 3], 0x3D);
        // Undoes the masking with the key taken from the frame itself, as a receiver would.
        for (size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(written[maskAt + 4 + i] ^ written[maskAt + (i & 3)], original[i]);
        // The caller's payload must come back unchanged, so the masking may not be left behind in
        // it.
        EXPECT_EQ(input, original);
    }

    // A random key: the parser reads back the payload.
    Bytes input = pattern(200);
    Bytes written;
    ASSERT_EQ(FrameParser::writeFrame(input.data(), input.size(), FrameParser::Text,
                                      [&](unsigned char* f, unsigned long long n) { written.assign(f, f + n); }),
              0);
    EXPECT_EQ(written[0], 0x81);
    Delivery d;
    EXPECT_EQ(FrameParser::parse(written.data(), written.size(), d.sink()), FrameParser::Payload);
    EXPECT_EQ(d.payload, input);
    EXPECT_EQ(d.type, FrameParser::Text);

    // One byte more than the writer accepts. It returns 1 and does not call back, so no part of a
    // frame gets out.
    Bytes tooLong(1025);
    bool called = false;
    EXPECT_EQ(FrameParser::writeFrame(tooLong.data(), tooLong.size(), FrameParser::Binary,
                                      [&](unsigned char*, unsigned long long) { called = true; }),
              1);
    EXPECT_FALSE(called);
}

TEST(FrameParser, EmptyCallbackThrows)
{
    Bytes frame = makeFrame(0x82, pattern(4), true);
    // The frame is complete, so the parser reaches the point where it delivers the payload, and
    // calling an empty std::function throws.
    EXPECT_THROW(FrameParser::parse(frame.data(), frame.size(), {}), std::bad_function_call);
}

TEST(WebSocketFrame, SixteenBytesHoldingOneMessage)
{
    ZEV::WebSocketFrame frame(1, 2, 12, 30.0);
    // 0x82 is a final binary frame and 0x0E an unmasked length of 14. The fields follow with the
    // least significant byte first: 1, 2 and 12 in two bytes each, then 30.0, whose bits
    // 0x403E000000000000 end in 3E 40.
    const Bytes expect{0x82, 0x0E, 0x01, 0x00, 0x02, 0x00, 0x0C, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x40};
    EXPECT_EQ(Bytes(frame.getBuffer(), frame.getBuffer() + 16), expect);
    // The object is sent as it lies in memory, so any padding would shift the message inside the
    // frame.
    EXPECT_EQ(sizeof(ZEV::WebSocketFrame), 16u);

    frame.setUIID(3);
    // A value with its top bit set shows that the id is kept as unsigned 16 bits.
    frame.setInstanceID(0xBEEF);
    frame.setKey(26);
    frame.setValue(-0.5);
    EXPECT_EQ(frame.getUIID(), 3);
    EXPECT_EQ(frame.getInstanceID(), 0xBEEF);
    EXPECT_EQ(frame.getKey(), 26);
    EXPECT_EQ(frame.getValue(), -0.5);

    // Its bytes 2..15 are the message; the parser reads it as one payload.
    Delivery d;
    EXPECT_EQ(FrameParser::parse(frame.getBuffer(), 16, d.sink()), FrameParser::Payload);
    ZEV::UI::Message m;
    // The 14 bytes must match the message layout before they are copied over the struct.
    ASSERT_EQ(d.payload.size(), 14u);
    std::memcpy(&m, d.payload.data(), 14);
    EXPECT_EQ(m.uiid, 3);
    EXPECT_EQ(m.instanceId, 0xBEEF);
    EXPECT_EQ(m.key, 26);
    EXPECT_EQ(m.value, -0.5);
}

} // namespace

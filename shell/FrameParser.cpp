/*
 * Decodes WebSocket frames inside the receive buffer and encodes outgoing ones on the stack.
 * parse() judges a single frame from its header and unmasks a data payload where it lies;
 * parseAll() repeats it, moving forward by the frame length it reports. The caller keeps the bytes
 * after consumed and offers them again once more have arrived. The writers share one size limit
 * and differ in where the masking key comes from.
 */
#include "shell/FrameParser.h"

#include <random>

namespace ZEV {

namespace {

enum Opcode { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

} // namespace

int FrameParser::getLenOffset(const unsigned char* frame)
{
    const int len7 = frame[1] & 0x7F;
    return len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
}

// Reads up to 10 header bytes, so parse() calls it only after checking that the length field has
// arrived. A 7-bit value of 126 followed by 03 E8 gives 1000.
unsigned long long FrameParser::getLen(const unsigned char* frame)
{
    const int len7 = frame[1] & 0x7F;
    if (len7 < 126)
        return static_cast<unsigned long long>(len7);
    const int bytes = len7 == 126 ? 2 : 8;
    unsigned long long length = 0;
    for (int i = 0; i < bytes; ++i)
        length = (length << 8) | frame[2 + i];
    return length;
}

int FrameParser::parse(unsigned char* frame, unsigned long long available, const PayloadFunction& onPayload,
                       unsigned long long* frameLength, unsigned long long maxPayload)
{
    if (frame == nullptr || available < 2)
        return NeedMore;
    const unsigned long long lengthEnd = 2 + static_cast<unsigned long long>(getLenOffset(frame));
    if (available < lengthEnd)
        return NeedMore;
    const unsigned long long length = getLen(frame);
    // Tested before the payload is awaited; otherwise an oversized frame would be reported as
    // NeedMore although it may never fit the caller's buffer.
    if (length > maxPayload)
        return TooLarge;
    const bool masked = getMaskBit(frame);
    const unsigned long long payloadStart = lengthEnd + (masked ? 4 : 0);
    // Subtracting avoids the overflow that payloadStart + length could give for a huge announced
    // length.
    if (available < payloadStart || length > available - payloadStart)
        return NeedMore;
    const unsigned long long total = payloadStart + length;
    // Set before the kind of frame is decided, so parseAll() can also step over fragments and
    // control frames.
    if (frameLength)
        *frameLength = total;

    if (!getFin(frame))
        return NotFinal;
    switch (getOpt(frame)) {
    case kClose: return Close;
    case kPing: return Ping;
    case kPong: return Pong;
    default: break;
    }

    unsigned char* payload = frame + payloadStart;
    if (masked) {
        const unsigned char* mask = frame + lengthEnd;
        // XOR changes the buffer itself, so a delivered frame must not be parsed again: a second
        // pass would mask it once more.
        for (unsigned long long i = 0; i < length; ++i)
            payload[i] ^= mask[i & 3];
    }
    onPayload(payload, length, getOpt(frame) == kText ? Text : Binary);
    return Payload;
}

int FrameParser::parseAll(unsigned char* data, unsigned long long available, const EachFrameFunction& onFrame,
                          unsigned long long& consumed, unsigned long long maxPayload)
{
    consumed = 0;
    for (;;) {
        unsigned long long frameLength = 0;
        // Stays null with length 0 unless parse() delivers a payload, so onFrame gets no data for
        // pings, pongs, close frames and fragments.
        unsigned char* payload = nullptr;
        unsigned long long payloadLength = 0;
        DataType type = Binary;
        const int result = parse(
            data + consumed, available - consumed,
            [&](unsigned char* p, unsigned long long n, DataType t) {
                payload = p;
                payloadLength = n;
                type = t;
            },
            &frameLength, maxPayload);
        // Also the normal way out: when all bytes are used up, parse() sees fewer than 2 and
        // returns NeedMore.
        if (result == NeedMore || result == TooLarge)
            return result;
        consumed += frameLength;
        onFrame(result, payload, payloadLength, type);
        if (result == Close)
            return Close;
    }
}

int FrameParser::writeFrame(unsigned char* data, unsigned long long length, DataType type,
                            const FrameFunction& onFrame)
{
    if (length > kMaxWritePayload)
        return 1;
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    std::uniform_int_distribution<uint32_t> draw(0, 2147483647u);
    return writeFrame(data, length, type, onFrame, draw(generator));
}

int FrameParser::writeFrame(unsigned char* data, unsigned long long length, DataType type,
                            const FrameFunction& onFrame, uint32_t maskingKey)
{
    if (length > kMaxWritePayload)
        return 1;
    // The longest header is 2 + 2 + 4 = 8 bytes: the fixed part, a 16-bit length and the key.
    unsigned char frame[8 + kMaxWritePayload];
    unsigned long long header = 0;
    frame[header++] = type == Binary ? 0x82 : 0x81;
    if (length <= 125) {
        frame[header++] = static_cast<unsigned char>(0x80 | length);
    } else {
        // 0xFE is the mask bit with 126, announcing a 16-bit length. The limit of 1024 makes the
        // 64-bit form unnecessary.
        frame[header++] = 0xFE;
        frame[header++] = static_cast<unsigned char>(length >> 8);
        frame[header++] = static_cast<unsigned char>(length);
    }
    unsigned char* mask = frame + header;
    // The key 0x11223344 is sent as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        mask[i] = static_cast<unsigned char>(maskingKey >> (8 * i));
    header += 4;
    // Masks into the copy, so the caller's data stays unchanged.
    for (unsigned long long i = 0; i < length; ++i)
        frame[header + i] = data[i] ^ mask[i & 3];
    // frame lives on the stack, so a callback that sends later has to copy it.
    onFrame(frame, header + length);
    return 0;
}

} // namespace ZEV

#pragma once
#include <cstdint>
#include <functional>

namespace ZEV {

// Reading and writing of WebSocket frames (header: FIN and opcode, MASK and
// 7-bit length, optional 16- or 64-bit big-endian length, optional masking
// key, payload). Parsing never touches a byte beyond the bytes available: a
// frame that is not complete yet is reported as NeedMore and left unchanged.
class FrameParser {
public:
    enum DataType { Text = 1, Binary = 2 };

    enum Result {
        Payload = 0,  // payload unmasked in place and delivered
        NotFinal = 1, // FIN clear: nothing delivered
        Close = 2,
        Ping = 3,
        Pong = 4,
        NeedMore = 5, // the frame is not complete in the bytes given
        TooLarge = 6, // the frame announces a payload above the limit
    };

    // Largest payload accepted by default: a frame must fit a 1024-byte
    // receive buffer, and UI messages are 14 bytes.
    static constexpr unsigned long long kDefaultMaxPayload = 1024;
    static constexpr unsigned long long kMaxWritePayload = 1024;

    using PayloadFunction =
        std::function<void(unsigned char* payload, unsigned long long length, DataType type)>;
    using FrameFunction = std::function<void(unsigned char* frame, unsigned long long frameLength)>;
    // Called for each complete frame by parseAll: its result (Payload to
    // Pong) and, for Payload, the unmasked payload and its type.
    using EachFrameFunction = std::function<void(int result, unsigned char* payload,
                                                 unsigned long long length, DataType type)>;

    // Reads the one frame at the start of the available bytes. For results
    // Payload to Pong, frameLength (when given) receives the bytes the frame
    // takes. onPayload is called for Payload only: type Text for opcode 1,
    // Binary for any other data opcode.
    static int parse(unsigned char* frame, unsigned long long available, const PayloadFunction& onPayload,
                     unsigned long long* frameLength = nullptr,
                     unsigned long long maxPayload = kDefaultMaxPayload);

    // Hands out every complete frame in the buffer, in order. Returns NeedMore
    // when all complete frames were handed out (the bytes from consumed on
    // are the start of a frame still arriving, possibly none), Close after a
    // close frame (consumed includes it; later bytes are not read), or
    // TooLarge when the next frame is over the limit (consumed stops before it).
    static int parseAll(unsigned char* data, unsigned long long available, const EachFrameFunction& onFrame,
                        unsigned long long& consumed, unsigned long long maxPayload = kDefaultMaxPayload);

    // Builds one masked frame (binary for Binary, text otherwise) around data
    // with a random masking key and hands it to onFrame for the duration of
    // the call; 0 on success, 1 when length exceeds 1024 (nothing called).
    static int writeFrame(unsigned char* data, unsigned long long length, DataType type,
                          const FrameFunction& onFrame);
    // The same with a given masking key, least significant byte first.
    static int writeFrame(unsigned char* data, unsigned long long length, DataType type,
                          const FrameFunction& onFrame, uint32_t maskingKey);

    // Header fields of a frame whose header lies in memory (the caller checks).
    static bool getFin(const unsigned char* frame) { return (frame[0] & 0x80) != 0; }
    static int getOpt(const unsigned char* frame) { return frame[0] & 0x0F; }
    static bool getMaskBit(const unsigned char* frame) { return (frame[1] & 0x80) != 0; }
    static unsigned long long getLen(const unsigned char* frame);
    static int getLenOffset(const unsigned char* frame);
    static const unsigned char* getMask(const unsigned char* frame) { return frame + 2 + getLenOffset(frame); }
};

} // namespace ZEV

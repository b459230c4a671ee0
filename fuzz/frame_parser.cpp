// Feeds arbitrary bytes to the WebSocket frame parser as a receive buffer
// and checks that every frame it hands out lies inside that buffer; then
// round-trips a payload through the frame writer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "shell/FrameParser.h"

using ZEV::FrameParser;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly sized copy: any read or write past it is caught.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size ? size : 1]);
    std::memcpy(buffer.get(), data, size);
    unsigned char* begin = buffer.get();
    unsigned char* end = begin + size;

    const unsigned long long limit = size > 0 && (data[0] & 1) ? 1ull << 20 : FrameParser::kDefaultMaxPayload;
    unsigned long long consumed = 0;
    const int result = FrameParser::parseAll(
        begin, size,
        [&](int r, unsigned char* payload, unsigned long long length, FrameParser::DataType type) {
            check(r >= FrameParser::Payload && r <= FrameParser::Pong);
            if (r == FrameParser::Payload) {
                check(payload >= begin && payload <= end && length <= static_cast<unsigned long long>(end - payload));
                check(length <= limit);
                check(type == FrameParser::Text || type == FrameParser::Binary);
                volatile unsigned char sink = 0;
                for (unsigned long long i = 0; i < length; ++i)
                    sink ^= payload[i];
            } else {
                check(payload == nullptr);
            }
        },
        consumed, limit);
    check(result == FrameParser::NeedMore || result == FrameParser::Close || result == FrameParser::TooLarge);
    check(consumed <= size);

    // The single-frame form on the same bytes (already unmasked or not: any bytes will do).
    unsigned long long frameLength = 0;
    const int one = FrameParser::parse(begin, size, [](unsigned char*, unsigned long long, FrameParser::DataType) {},
                                       &frameLength, limit);
    if (one <= FrameParser::Pong)
        check(frameLength >= 2 && frameLength <= size);

    // Writer round trip for payloads it accepts.
    if (size <= FrameParser::kMaxWritePayload) {
        uint32_t key = 0;
        std::memcpy(&key, data, size < 4 ? size : 4);
        const int written = FrameParser::writeFrame(
            begin, size, FrameParser::Binary,
            [&](unsigned char* frame, unsigned long long n) {
                std::unique_ptr<unsigned char[]> copy(new unsigned char[n]);
                std::memcpy(copy.get(), frame, n);
                bool delivered = false;
                const int r = FrameParser::parse(
                    copy.get(), n,
                    [&](unsigned char* p, unsigned long long len, FrameParser::DataType) {
                        delivered = len == size && std::memcmp(p, begin, size) == 0;
                    },
                    nullptr, FrameParser::kMaxWritePayload);
                check(r == FrameParser::Payload && delivered);
            },
            key);
        check(written == 0);
    }
    return 0;
}

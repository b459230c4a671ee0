/*
 * Cuts the byte stream of one connection into complete units and hands each to the events object.
 * received() calls the take function of the current mode again and again; each returns the bytes
 * it used, or 0 to wait for more, and the unused rest moves to the front of the buffer. Handlers
 * may change the mode in the middle of a read, so the mode is looked at afresh before each unit.
 * Closed is final until reset().
 */
#include "shell/ServerConnectionState.h"

#include <cmath>
#include <cstring>

#include "shell/FrameParser.h"

namespace ZEV {
namespace UI {

namespace {

// Position just past the first empty line in text[0, length), or 0.
std::size_t headEnd(const char* text, std::size_t length)
{
    // Adding to i, not subtracting from length, keeps a text under 4 bytes from wrapping around.
    // "GET / HTTP/1.0" with its two line ends gives 14 + 4 = 18.
    for (std::size_t i = 0; i + 4 <= length; ++i)
        if (text[i] == '\r' && text[i + 1] == '\n' && text[i + 2] == '\r' && text[i + 3] == '\n')
            return i + 4;
    return 0;
}

bool isNameLength(double value)
{
    // NaN fails the comparisons and 2.5 the floor test, so the later cast to an integer is exact.
    return value >= 1.0 && value <= static_cast<double>(kMaxNameBytes) && std::floor(value) == value;
}

} // namespace

char* ServerConnectionState::readSpace(std::size_t& room)
{
    room = currentMode == Mode::Closed ? 0 : kReadBufferBytes - used;
    return buffer + used;
}

void ServerConnectionState::received(std::size_t n, ConnectionEvents& events)
{
    if (currentMode == Mode::Closed)
        return;
    used += n < kReadBufferBytes - used ? n : kReadBufferBytes - used;
    std::size_t at = 0;
    // If onRequest() turns the connection into a plug-in, bytes behind the head in the same read
    // are already taken as messages. In Plugin mode 30 bytes give two messages of 14 and leave 2
    // for the next read.
    while (currentMode != Mode::Closed && at < used) {
        std::size_t took = 0;
        switch (currentMode) {
        case Mode::Request: took = takeRequest(at, events); break;
        case Mode::Plugin: took = takePluginUnit(at, events); break;
        case Mode::Page: took = takeFrames(at, events); break;
        case Mode::Closed: break;
        }
        if (took == 0)
            break;
        at += took;
    }
    if (currentMode == Mode::Closed) {
        used = 0;
        return;
    }
    // Keep the start of the unit still arriving at the front.
    std::memmove(buffer, buffer + at, used - at);
    used -= at;
    // Only a head can fill the buffer: a message waits with at most 13 bytes, names are copied out
    // as they arrive, and a frame needs at most 14 header bytes and 1024 of payload.
    if (used == kReadBufferBytes) // a request head that does not fit
        events.onCloseRequest(*this);
}

std::size_t ServerConnectionState::takeRequest(std::size_t at, ConnectionEvents& events)
{
    const std::size_t length = headEnd(buffer + at, used - at);
    // The text lies in the read buffer without a terminating zero, and is good only during the
    // call because the buffer is reused.
    if (length != 0)
        events.onRequest(*this, buffer + at, length);
    return length;
}

std::size_t ServerConnectionState::takePluginUnit(std::size_t at, ConnectionEvents& events)
{
    const std::size_t available = used - at;
    if (name) {
        // Never 0, since a finished name is moved out below; so this branch always takes at least
        // one byte and the loop in received() goes on.
        const std::size_t missing = nameLength - nameReceived;
        const std::size_t n = available < missing ? available : missing;
        std::memcpy(name.get() + nameReceived, buffer + at, n);
        nameReceived += n;
        if (nameReceived == nameLength) {
            // Moved out first, so the next bytes count as a message again and the text survives a
            // handler that calls markClosed().
            std::unique_ptr<char[]> complete = std::move(name);
            complete[nameLength] = '\0';
            events.onName(*this, complete.get());
        }
        return n;
    }
    if (available < sizeof(Message))
        return 0;
    Message message;
    // Copied because a message can start at any offset, aligned or not.
    std::memcpy(&message, buffer + at, sizeof message);
    if (message.key != kKeyName) {
        events.onMessage(*this, message);
    } else if (isNameLength(message.value)) {
        nameLength = static_cast<std::size_t>(message.value);
        nameReceived = 0;
        // A value of 5.0 allocates 6 zeroed bytes, the last for the terminator.
        name.reset(new char[nameLength + 1]());
    } else {
        events.onCloseRequest(*this);
    }
    return sizeof(Message);
}

// A page's frames as RFC 6455 asks of a server: a frame that is not masked,
// has a reserved opcode, or continues no fragmented message fails the
// connection; pings are answered; fragmented messages are not assembled.
std::size_t ServerConnectionState::takeFrames(std::size_t at, ConnectionEvents& events)
{
    std::size_t taken = 0;
    while (currentMode == Mode::Page) {
        auto* frame = reinterpret_cast<unsigned char*>(buffer + at + taken);
        const std::size_t available = used - at - taken;
        // The opcode and the mask bit sit in the first two bytes, so a bad frame is refused before
        // the rest of it arrives.
        if (available < 2)
            break;
        const int opcode = FrameParser::getOpt(frame);
        const bool reserved = (opcode >= 3 && opcode <= 7) || opcode >= 11;
        const bool loneContinuation = opcode == 0 && !inFragmentedMessage;
        if (!FrameParser::getMaskBit(frame) || reserved || loneContinuation) {
            events.onCloseRequest(*this);
            break;
        }
        unsigned char* payload = nullptr;
        unsigned long long length = 0;
        FrameParser::DataType type = FrameParser::Binary;
        unsigned long long frameLength = 0;
        const int result = FrameParser::parse(
            frame, available,
            [&](unsigned char* p, unsigned long long n, FrameParser::DataType t) {
                payload = p;
                length = n;
                type = t;
            },
            &frameLength, kMaxFramePayload);
        if (result == FrameParser::NeedMore)
            break;
        if (result == FrameParser::TooLarge) {
            events.onCloseRequest(*this);
            break;
        }
        taken += static_cast<std::size_t>(frameLength);
        // Control frames may come between fragments and leave the flag alone: opcode 2 without FIN
        // sets it, a ping keeps it, and opcode 0 with FIN clears it.
        if (opcode <= 2) // data: a fragmented message runs until its final frame
            inFragmentedMessage = result == FrameParser::NotFinal;
        if (result == FrameParser::Close) {
            events.onCloseRequest(*this);
        } else if (result == FrameParser::Ping) {
            // The 4-byte mask follows the length field and the data follows the mask. Without an
            // extended length the mask is at bytes 2 to 5 and the data starts at 6; data byte 4
            // uses mask byte 0 again.
            const unsigned long long start = 2 + static_cast<unsigned long long>(FrameParser::getLenOffset(frame));
            unsigned char* data = frame + start + 4;
            const unsigned long long n = FrameParser::getLen(frame);
            for (unsigned long long i = 0; i < n; ++i)
                data[i] ^= frame[start + (i & 3)];
            // Opcode 0 is left out because a final continuation holds only the tail of a message.
            // Text and payloads under 14 bytes are passed over without closing.
            events.onPing(*this, data, static_cast<std::size_t>(n));
        } else if (result == FrameParser::Payload && opcode != 0 && type == FrameParser::Binary &&
                   length >= sizeof(Message)) {
            Message message;
            std::memcpy(&message, payload, sizeof message);
            events.onMessage(*this, message);
        }
    }
    return taken;
}

void ServerConnectionState::setRegistration(unsigned short uiid, unsigned short instance)
{
    registeredUiid = uiid;
    registeredInstance = instance;
}

void ServerConnectionState::markClosed()
{
    // The count of held bytes is left alone, as this may run inside an event; received() clears it
    // once the handler returns.
    currentMode = Mode::Closed;
    name.reset();
}

void ServerConnectionState::reset()
{
    currentMode = Mode::Request;
    registeredUiid = static_cast<unsigned short>(UIID::None);
    registeredInstance = kNoInstance;
    // Old bytes stay in the buffer, but with a count of 0 they are never read.
    used = 0;
    name.reset();
    nameLength = 0;
    nameReceived = 0;
    inFragmentedMessage = false;
}

} // namespace UI
} // namespace ZEV

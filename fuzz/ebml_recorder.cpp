// Logs arbitrary events (kinds, keys, values and times, including NaN,
// infinities and huge values) into the project recorder, renders the EBML
// document into an exactly sized buffer and reads it back: every element
// must nest exactly and every cue must point at a key frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "shell/EbmlElement.h"
#include "shell/Project.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool readVarInt(const uint8_t* b, uint64_t size, uint64_t& pos, uint64_t& value)
{
    if (pos >= size)
        return false;
    int length = 1;
    while (length <= 8 && !(b[pos] & (0x80 >> (length - 1))))
        ++length;
    if (length > 8 || pos + length > size)
        return false;
    value = b[pos] & (0xFF >> length);
    for (int i = 1; i < length; ++i)
        value = value << 8 | b[pos + i];
    pos += length;
    return true;
}

bool isMaster(uint64_t id) { return id <= 4 || id == 6 || id == 7; }

// Walks [pos, end) and checks that children fill their parents exactly.
void walk(const uint8_t* b, uint64_t size, uint64_t pos, uint64_t end, int depth)
{
    check(depth < 8);
    while (pos < end) {
        uint64_t id = 0, length = 0;
        check(readVarInt(b, size, pos, id) && readVarInt(b, size, pos, length));
        check(length <= end - pos);
        if (isMaster(id))
            walk(b, size, pos, pos + length, depth + 1);
        pos += length;
    }
    check(pos == end);
}

uint64_t bigEndian(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // 14 bytes per event, at most 8 events: kind, instance, key, value, time.
    constexpr size_t kEvent = 14;
    ZEV::UI::Project project;
    for (size_t at = 0, n = 0; at + kEvent <= size && n < 8; at += kEvent, ++n) {
        const uint8_t* e = data + at;
        const auto uiid = static_cast<ZEV::UI::UIID>(e[0] % 6);
        const uint16_t instance = e[1] % 3;
        const uint16_t key = e[2] % 32;
        float value;
        std::memcpy(&value, e + 3, 4);
        double seconds;
        if (e[13] % 4 == 3) {
            std::memcpy(&seconds, e + 5, 8); // any bit pattern
        } else if (e[13] % 4 == 2) {
            int32_t ms;
            std::memcpy(&ms, e + 5, 4);
            seconds = ms / 1000.0; // up to weeks: long gaps
        } else {
            int16_t ms;
            std::memcpy(&ms, e + 5, 2);
            seconds = ms / 1000.0; // within half a minute: frames and short gaps
        }
        project.logEvent(uiid, instance, key, value, seconds);
    }

    std::unique_ptr<uint8_t[]> document;
    uint64_t documentSize = 0;
    const bool rendered = project.renderEbml([&](uint8_t*& buffer, size_t n) {
        document.reset(new uint8_t[n ? n : 1]);
        documentSize = n;
        buffer = document.get();
        return true;
    });
    if (!rendered) {
        check(!document); // only an empty recorder renders nothing
        return 0;
    }
    const uint8_t* b = document.get();
    walk(b, documentSize, 0, documentSize, 0);

    // Document header, then cue points (22 bytes each) whose positions name key frames.
    uint64_t pos = 0, id = 0, length = 0;
    check(readVarInt(b, documentSize, pos, id) && id == quandro::ebml::Document);
    check(readVarInt(b, documentSize, pos, length) && pos + length == documentSize);
    while (pos < documentSize && b[pos] == 0x87) {
        check(pos + 22 <= documentSize && b[pos + 1] == 0x94);
        const uint64_t cue = bigEndian(b + pos + 14, 8);
        check(cue < documentSize && b[cue] == 0x83); // a KeyFrame starts there
        pos += 22;
    }
    check(pos < documentSize && b[pos] == 0x82); // then the body
    return 0;
}

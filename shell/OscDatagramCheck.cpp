#include "shell/OscDatagramCheck.h"

#include <cstdint>
#include <cstring>

namespace ZEV {

namespace {

constexpr char kBundleTag[8] = { '#', 'b', 'u', 'n', 'd', 'l', 'e', '\0' };
// Tag and time tag.
constexpr std::size_t kBundleHeaderBytes = 16;

uint32_t bigEndian32(char const* p)
{
    auto const* b = reinterpret_cast<unsigned char const*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// oscpack takes any packet that begins with '#' for a bundle.
bool looksLikeBundle(char const* data, std::size_t size) { return size > 0 && data[0] == '#'; }

// A padded OSC string starting at at: its end (past the padding), or 0 when
// it does not end inside size or its padding is not all zero bytes (oscpack
// looks only at the last byte of each group of four for the end).
std::size_t paddedStringEnd(char const* data, std::size_t size, std::size_t at)
{
    for (std::size_t i = at; i < size; ++i)
        if (data[i] == '\0') {
            std::size_t const end = (i + 4) & ~std::size_t(3);
            if (end > size)
                return 0;
            for (std::size_t k = i + 1; k < end; ++k)
                if (data[k] != '\0')
                    return 0;
            return end;
        }
    return 0;
}

// Every argument the type tags name lies inside the message. oscpack's
// parser reads a blob's size field and skips its bytes without stopping at
// the end of the message, so each size is checked here.
bool isWellFramedMessage(char const* data, std::size_t size)
{
    if (size % 4 != 0)
        return false;
    std::size_t at = paddedStringEnd(data, size, 0);
    if (at == 0)
        return false;
    if (at == size)
        return true; // no type tags, no arguments
    if (data[at] != ',')
        return false;
    std::size_t const tagsBegin = at + 1;
    std::size_t argument = paddedStringEnd(data, size, at);
    if (argument == 0)
        return false;
    for (std::size_t t = tagsBegin; data[t] != '\0'; ++t) {
        std::size_t bytes = 0;
        switch (data[t]) {
        case 'T': case 'F': case 'N': case 'I': case '[': case ']':
            break;
        case 'i': case 'f': case 'c': case 'r': case 'm':
            bytes = 4;
            break;
        case 'h': case 't': case 'd':
            bytes = 8;
            break;
        case 's': case 'S': {
            std::size_t const end = paddedStringEnd(data, size, argument);
            if (end == 0)
                return false;
            bytes = end - argument;
            break;
        }
        case 'b': {
            if (size - argument < 4)
                return false;
            uint32_t const length = bigEndian32(data + argument);
            if (length > size - argument - 4)
                return false;
            bytes = 4 + ((std::size_t(length) + 3) & ~std::size_t(3));
            break;
        }
        default:
            return false; // a type oscpack does not know
        }
        if (bytes > size - argument)
            return false;
        argument += bytes;
    }
    return true;
}

bool isWellFramedBundle(char const* data, std::size_t size)
{
    if (size < kBundleHeaderBytes || size % 4 != 0 || std::memcmp(data, kBundleTag, sizeof kBundleTag) != 0)
        return false;
    std::size_t at = kBundleHeaderBytes;
    while (at < size) {
        // size and at are multiples of 4, so the size field lies inside.
        uint32_t const raw = bigEndian32(data + at);
        at += 4;
        if (raw == 0 || raw > 0x7fffffffu || raw % 4 != 0 || raw > size - at)
            return false;
        bool const element = looksLikeBundle(data + at, raw) ? isWellFramedBundle(data + at, raw)
                                                             : isWellFramedMessage(data + at, raw);
        if (!element)
            return false;
        at += raw;
    }
    return true;
}

} // namespace

bool isWellFramedOscDatagram(char const* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    return looksLikeBundle(data, size) ? isWellFramedBundle(data, size) : isWellFramedMessage(data, size);
}

} // namespace ZEV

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
        if (looksLikeBundle(data + at, raw) && !isWellFramedBundle(data + at, raw))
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
    return !looksLikeBundle(data, size) || isWellFramedBundle(data, size);
}

} // namespace ZEV

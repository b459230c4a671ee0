#pragma once
#include <cstdint>

namespace ZEV {

// A four-character code as hosts store it, the first character in the
// highest byte: fourCharCode("jcaa") == 0x6a636161.
constexpr int32_t fourCharCode(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24)
                                | (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16)
                                | (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8)
                                | static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

} // namespace ZEV

#pragma once
#include <cstddef>
#include <string>

namespace ZEV {

// Accept value of a WebSocket upgrade: Base64 of the SHA-1 of the client key
// followed by the protocol's fixed GUID. SHA-1 and Base64 are done here.
class WebSocketHandshake {
public:
    static constexpr std::size_t kKeyLength = 24;
    static constexpr std::size_t kAcceptLength = 28;

    // Writes the 28-character accept value for the 24 characters at key into
    // out (room for 29, zero-filled by the caller, so the value ends in zero).
    static void generate(const char* key, char* out);

    // One SHA-1 compression of a 64-byte block given as 16 big-endian words
    // into the five-word state. The block is used as the message schedule and
    // is overwritten.
    static void sha1(unsigned int* state, unsigned int* block);

    // The 20-byte digest as 28 Base64 characters (the last one '=').
    static void base64(unsigned char* digest, char* out);

    // The complete upgrade answer for a 24-character client key.
    static std::string upgradeAnswer(const char* key);
};

} // namespace ZEV

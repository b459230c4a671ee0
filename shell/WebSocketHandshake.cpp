/*
 * Computes the accept value of a WebSocket upgrade and the answer that carries it. upgradeAnswer
 * calls generate, which lays out key and GUID as two padded 64-byte blocks, runs sha1 over both
 * with one running state, and passes the resulting 20 bytes to base64. Nothing is kept between
 * calls.
 */
#include "shell/WebSocketHandshake.h"

#include <cstring>

namespace ZEV {

namespace {

const char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// n must be 1 to 31, since a shift by 32 is undefined; the calls here use 1, 5 and 30.
inline unsigned int rotl(unsigned int x, int n) { return (x << n) | (x >> (32 - n)); }

void bytesToWords(const unsigned char* bytes, unsigned int* words)
{
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    for (int i = 0; i < 16; ++i)
        words[i] = (unsigned int)bytes[4 * i] << 24 | (unsigned int)bytes[4 * i + 1] << 16 |
                   (unsigned int)bytes[4 * i + 2] << 8 | (unsigned int)bytes[4 * i + 3];
}

} // namespace

void WebSocketHandshake::sha1(unsigned int* state, unsigned int* w)
{
    unsigned int a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // From round 16 on, each new word replaces the one 16 rounds older: round 16 mixes words 13,
    // 8, 2 and 0 and stores into word 0.
    for (int i = 0; i < 80; ++i) {
        // Message schedule kept in the 16 words of the block itself.
        if (i >= 16)
            w[i & 15] = rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
        unsigned int f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const unsigned int t = rotl(a, 5) + f + e + k + w[i & 15];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    // Adding to the incoming state, not replacing it, chains the second block to the first.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void WebSocketHandshake::base64(unsigned char* digest, char* out)
{
    int o = 0;
    // Six groups of three bytes give 24 characters. The last two bytes give 16 bits, filled with
    // two zero bits to three characters, and '=' makes 28. No terminating zero is written.
    for (int i = 0; i < 18; i += 3) {
        const unsigned int v = digest[i] << 16 | digest[i + 1] << 8 | digest[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    const unsigned int v = digest[18] << 16 | digest[19] << 8;
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = '=';
}

void WebSocketHandshake::generate(const char* key, char* out)
{
    // 24 key characters + 36 GUID characters = 60 bytes: two padded blocks.
    unsigned char text[128] = {};
    // Copies exactly 24 bytes without looking for a terminator, so the caller must have checked
    // the key's length.
    std::memcpy(text, key, kKeyLength);
    std::memcpy(text + kKeyLength, kGuid, sizeof(kGuid) - 1);
    // The end marker leaves three bytes in the first block, too few for the 8-byte length, which
    // therefore closes the second block. 60 bytes are 480 bits, stored as 0x01 0xE0.
    text[60] = 0x80;
    text[126] = (480 >> 8) & 0xFF; // message length in bits, big-endian
    text[127] = 480 & 0xFF;

    unsigned int state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    unsigned int block[16];
    bytesToWords(text, block);
    sha1(state, block);
    bytesToWords(text + 64, block);
    sha1(state, block);

    unsigned char digest[20];
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = (unsigned char)(state[i] >> 24);
        digest[4 * i + 1] = (unsigned char)(state[i] >> 16);
        digest[4 * i + 2] = (unsigned char)(state[i] >> 8);
        digest[4 * i + 3] = (unsigned char)state[i];
    }
    base64(digest, out);
}

std::string WebSocketHandshake::upgradeAnswer(const char* key)
{
    // The extra zeroed byte terminates the value for the append below.
    char accept[kAcceptLength + 1] = {};
    generate(key, accept);
    std::string text = "HTTP/1.1 101 Switching Protocols\r\n"
                       "Upgrade: websocket\r\n"
                       "Connection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: ";
    text += accept;
    text += "\r\n\r\n";
    return text;
}

} // namespace ZEV

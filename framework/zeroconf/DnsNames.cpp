/*
 * Turns the labels in SRV data into escaped text, and escaped text into text for display.
 * parseSrvRecord checks each length against the data before it reads, and escapes label bytes so
 * that a dot inside a label stays distinct from the dots between labels. displayName reverses the
 * escaping and uses the same distinction to tell whether the last dot is the root's.
 */
#include "framework/zeroconf/DnsNames.h"

#include <cctype>

namespace Zeroconf {

namespace {

constexpr std::size_t kSrvFixedPart = 6; // priority, weight, port
constexpr std::size_t kMaxNameLength = 255;

// Appends one label byte in DNS-SD's escaped text form.
void appendEscaped(std::string& name, unsigned char byte)
{
    if (byte == '.' || byte == '\\') {
        name += '\\';
        name += static_cast<char>(byte);
    } else if (byte <= ' ' || byte >= 0x7f) {
        name += '\\';
        name += static_cast<char>('0' + byte / 100);
        name += static_cast<char>('0' + byte / 10 % 10);
        name += static_cast<char>('0' + byte % 10);
    } else {
        name += static_cast<char>(byte);
    }
}

} // namespace

std::optional<ServiceTarget> parseSrvRecord(const void* data, std::size_t length)
{
    // Six fixed bytes and at least the zero byte that ends the name.
    if (data == nullptr || length < kSrvFixedPart + 1)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    ServiceTarget target;
    // Network byte order: the bytes 0x23 and 0x28 give port 9000.
    target.port = static_cast<unsigned short>((bytes[4] << 8) | bytes[5]);
    std::size_t at = kSrvFixedPart;
    std::size_t wireLength = 0;
    while (true) {
        if (at >= length)
            return std::nullopt;
        const std::size_t labelLength = bytes[at++];
        // Counts the length bytes too, including the final zero, as the 255 limit does.
        wireLength += labelLength + 1;
        // No compression inside SRV data (the top bits mark a pointer).
        if (labelLength > 63 || wireLength > kMaxNameLength || at + labelLength > length)
            return std::nullopt;
        if (labelLength == 0)
            break;
        for (std::size_t i = 0; i < labelLength; ++i)
            appendEscaped(target.hostName, bytes[at + i]);
        target.hostName += '.';
        at += labelLength;
    }
    if (target.hostName.empty())
        target.hostName = ".";
    return target;
}

std::string displayName(const std::string& escapedName)
{
    std::string text;
    const std::size_t n = escapedName.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = escapedName[i];
        if (c != '\\' || i + 1 >= n) {
            text += c;
            continue;
        }
        const auto digit = [&](std::size_t at) {
            return at < n && std::isdigit(static_cast<unsigned char>(escapedName[at])) != 0;
        };
        if (digit(i + 1) && digit(i + 2) && digit(i + 3)) {
            const int value = (escapedName[i + 1] - '0') * 100 + (escapedName[i + 2] - '0') * 10
                + (escapedName[i + 3] - '0');
            if (value <= 255) {
                text += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        // Also reached by a value above 255: "\300" keeps its backslash and the digits follow as
        // plain characters.
        if (digit(i + 1)) {
            text += c; // malformed: kept
            continue;
        }
        text += escapedName[++i];
    }
    // The root dot ends every full name; an escaped dot ("\.") is part of a label.
    std::size_t backslashes = 0;
    // An even run of backslashes escapes itself, so in "a\\." the dot is the root's, while in
    // "a\." it belongs to the label.
    while (backslashes + 1 < n && escapedName[n - 2 - backslashes] == '\\')
        ++backslashes;
    const bool rootDot = n > 0 && escapedName.back() == '.' && backslashes % 2 == 0;
    if (rootDot && !text.empty())
        text.pop_back();
    return text;
}

} // namespace Zeroconf
